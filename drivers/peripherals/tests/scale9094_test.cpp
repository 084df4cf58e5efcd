// scale9094.d32 through DriverProc against the simulated Toledo scale.
#include "scale_fixture.h"

namespace peripherals_test {
namespace {

using kx::testing::ToledoScale;

std::string toledoIni(const std::string& extra, const std::string& comm = "COM1:4800,N,7,2") {
  return "[ToledoCaixa]\r\nPortaDeComunicacao=" + comm + "\r\n" + extra;
}

class Scale9094Test : public ScaleOnCom1Test<ToledoScale> {
 protected:
  void startScale(ToledoScale::Mode mode, const std::string& extra,
                  const std::string& reading = "") {
    scale = std::make_unique<ToledoScale>(com1, mode);
    if (!reading.empty()) scale->setReading(reading);
    start("scale9094", toledoIni(extra), "BalancaDeCaixa");
    openAndEnable();
  }
  // One frame of `reading` sent unasked, then one LePeso.
  Answer frame(const std::string& reading) {
    scale->setReading(reading);
    scale->sendOnce();
    return poll(60);
  }
};

TEST_F(Scale9094Test, ContinuousWeighingNeedsFourRepeatsAndKeepsTheOldWeightOnAChange) {
  startScale(ToledoScale::Mode::kContinuous, "");
  EXPECT_EQ(frame("  1,500").status, PESO_ZERO);  // sets the previous reading only
  for (int i = 0; i < 3; ++i) {
    const Answer a = frame("  1,500");
    EXPECT_EQ(a.status, PESO_INSTAVEL);
    EXPECT_EQ(a.weight, 0);  // no stable weight yet
  }
  Answer a = frame("  1,500");
  EXPECT_EQ(a.status, PESO_ESTAVEL);
  EXPECT_EQ(a.weight, 1500);
  EXPECT_EQ(frame("  1,500").status, PESO_ESTAVEL);  // past the threshold: no change

  // A new load: the old weight stays until the new one was read twice.
  a = frame("  2,250");
  EXPECT_EQ(a.status, PESO_ESTAVEL);
  EXPECT_EQ(a.weight, 1500);
  a = frame("  2,250");
  EXPECT_EQ(a.status, PESO_INSTAVEL);
  EXPECT_EQ(a.weight, 1500);
  EXPECT_EQ(frame("  0,000").status, PESO_ZERO);
  EXPECT_TRUE(com1.wire().empty());  // the scale is never asked
}

TEST_F(Scale9094Test, StreamingScaleEndsStableWhenPolled) {
  startScale(ToledoScale::Mode::kContinuous, "");
  scale->setReading(" 12,345");
  scale->stream();
  const Answer a = pollUntilStable();
  EXPECT_EQ(a.status, PESO_ESTAVEL);
  EXPECT_EQ(a.weight, 12345);
  com1.stopSending();
}

TEST_F(Scale9094Test, StxProtocolAsksWithEnqAndIsStableOnTheThirdEqualFrame) {
  startScale(ToledoScale::Mode::kStx, "UsaSTX=1\r\n", "01500");
  EXPECT_EQ(scale->requests(), 1u);
  EXPECT_EQ(poll().status, PESO_ZERO);
  EXPECT_EQ(poll().status, PESO_INSTAVEL);
  const Answer a = poll();
  EXPECT_EQ(a.status, PESO_ESTAVEL);
  EXPECT_EQ(a.weight, 1500);
  EXPECT_EQ(scale->requests(), 3u);  // no request after the stable weight
  EXPECT_TRUE(traced("HABILITA Mandou ENQ"));
  EXPECT_TRUE(traced("Estado Atual = 0"));
  EXPECT_TRUE(traced("NOTIF Mandou ENQ"));
  EXPECT_TRUE(traced("Leu: 6 Bytes [01500]"));
}

TEST_F(Scale9094Test, StxKilogramsAreGrams) {
  // UsaSTX wins over IgnoraProtocolo.
  startScale(ToledoScale::Mode::kStx, "UsaSTX=1\r\nIgnoraProtocolo=1\r\n", "1.500");
  poll();
  poll();
  EXPECT_EQ(poll().weight, 1500);
}

TEST_F(Scale9094Test, DigitsOfTheLineAreTheWeight) {
  startScale(ToledoScale::Mode::kPlain, "IgnoraProtocolo=1\r\n");
  struct Case {
    std::string line;
    std::int32_t status;
  };
  // Each line once; the fourth equal reading is stable (threshold 4).
  const Case cases[] = {
      {"P 001500 kg", PESO_ZERO},
      {"P 001500 kg", PESO_INSTAVEL},
      {"P 0015", PESO_INSTAVEL},  // four digits: dropped
      {"P 0 0 1 5 0 0", PESO_INSTAVEL},
      {"P 12345678901234", PESO_INSTAVEL},  // no weight has that many digits
      {"P 001500 \xB0", PESO_INSTAVEL},     // a byte above 0x7F is no digit, and no noise
      {std::string("P 001500\0"
                   "99",
                   11),
       PESO_ESTAVEL},  // the text ends at a NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(frame(c.line).status, c.status);
  }
}

TEST_F(Scale9094Test, MalformedContinuousFramesAreDropped) {
  startScale(ToledoScale::Mode::kContinuous, "");
  const std::string bad[] = {"1,500", "  1,5a0", " -1,500", "  1e,500"};
  frame("  1,500");
  for (const std::string& b : bad) {
    SCOPED_TRACE(b);
    EXPECT_EQ(frame(b).status, PESO_ZERO);  // nothing changed
  }
  EXPECT_EQ(frame("  1,500").status, PESO_INSTAVEL);  // still the previous reading
  // A frame without SO.
  com1.send(kx::testing::bytesOf("  1,500kg\r"));
  EXPECT_EQ(poll(60).status, PESO_INSTAVEL);
}

TEST_F(Scale9094Test, OpenCloseAndLimpaAreTraced) {
  startScale(ToledoScale::Mode::kContinuous, "");
  EXPECT_EQ(send(DrvBALANCA_Limpa), 0);
  send(DrvBALANCA_Habilita, 0);
  EXPECT_EQ(send(DrvBALANCA_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
  for (const char* line : {"Fechou Comm", "Abriu Comm", "exec_DrvBALANCA_Limpa()", "DESABILITOU"}) {
    EXPECT_TRUE(traced(line)) << line;
  }
}

TEST_F(Scale9094Test, StxFaultsEndInTheStateBefore) {
  struct Case {
    const char* name;
    kx::testing::ScaleFault fault;
  };
  const Case cases[] = {
      {"stall", kx::testing::ScaleFault::kStall},
      {"endless", kx::testing::ScaleFault::kEndless},
      {"silent", kx::testing::ScaleFault::kSilent},
  };
  startScale(ToledoScale::Mode::kStx, "UsaSTX=1\r\n", "01500");
  EXPECT_EQ(poll().status, PESO_ZERO);  // the previous reading is set
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer to the last request goes with the port's queues.
    clock.advance(400);
    com1.stopSending();
    send(DrvBALANCA_Limpa);
    scale->planFaults({c.fault});
    send(DrvBALANCA_Habilita, 1);
    clock.advance(60);
    const std::uint32_t before = clock.now();
    double weight = -99;
    EXPECT_EQ(send(DrvBALANCA_LePeso, param(&weight)), PESO_ZERO);
    EXPECT_EQ(weight, 0);
    EXPECT_LT(clock.now() - before, 700u);
  }
}

TEST_F(Scale9094Test, RequestOnAClosedPortIsTracedAsNotSent) {
  scale = std::make_unique<ToledoScale>(com1, ToledoScale::Mode::kStx);
  start("scale9094", toledoIni("UsaSTX=1\r\n"), "BalancaDeCaixa");
  EXPECT_EQ(send(DrvBALANCA_Habilita, 1), 0);
  EXPECT_TRUE(traced("ERRO EM SENDCOMMCHAR ENQ"));
  double weight = -99;
  EXPECT_EQ(send(DrvBALANCA_LePeso, param(&weight)), PESO_ZERO);
  EXPECT_EQ(weight, 0);
}

TEST_F(Scale9094Test, EndlessStreamWithoutCrEndsWithinABoundedTime) {
  startScale(ToledoScale::Mode::kContinuous, "");
  com1.send({0x0E});
  com1.sendEndless(kx::testing::bytesOf("  1,500kg"));
  clock.advance(10);
  const std::uint32_t before = clock.now();
  EXPECT_EQ(send(DrvBALANCA_LePeso, 0), PESO_ZERO);
  EXPECT_LT(clock.now() - before, 700u);
  com1.stopSending();
}

}  // namespace
}  // namespace peripherals_test
