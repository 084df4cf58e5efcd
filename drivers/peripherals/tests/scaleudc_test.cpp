// scaleudc.d32 through DriverProc against the simulated Urano scale.
#include "scale_fixture.h"

namespace peripherals_test {
namespace {

using kx::testing::ScaleFault;
using kx::testing::UranoScale;

// Builds the driver's ini section with CRLF line ends. The flag becomes Versao30000=1 or 0, which
// picks the protocol, and comm is stored as given, so a test can name a port or a rate that the
// driver is expected to handle itself.
std::string udcIni(const std::string& comm, bool udc30000) {
  return "[UranoCaixa]\r\nPortaDeComunicacao=" + comm +
         "\r\nVersao30000=" + (udc30000 ? "1" : "0") + "\r\n";
}

class ScaleUdcTest : public ScaleOnCom1Test<UranoScale> {
 protected:
  ScaleUdcTest() : ScaleOnCom1Test(400) {}

  // Gives the test a scale of the wanted protocol and then loads the driver on a matching ini. RTS
  // is watched only for the older protocol, whose request is a pulse on that line; the other one
  // is asked with a byte on the wire. A test that sets a reading or a line check must do so after
  // this call, because the scale object is replaced here.
  void startScale(bool udc30000, const std::string& comm = "COM1:4800,N,7,2") {
    scale.reset();  // lets go of the port before the next scale takes it
    scale = std::make_unique<UranoScale>(com1, udc30000);
    if (!udc30000) scale->watchRts(com1);
    start("scaleudc", udcIni(comm, udc30000), "BalancaDeCaixa");
  }
};

// Eleven requests have gone out by the time the weight is stable. The count staying at 11 after
// one more poll shows that a stable weight is answered without asking the scale again.
TEST_F(ScaleUdcTest, RtsPulseAsksAndTenEqualReadingsMakeTheWeightStable) {
  startScale(false);
  scale->setReading("01500");
  openAndEnable();
  // The request: RTS dropped for 50 ms and raised again; DTR stays up.
  const auto& lines = com1.lineChanges();
  // Guards the index below: with fewer than two changes, size() - 2 would wrap round.
  ASSERT_GE(lines.size(), 2u);
  const auto& drop = lines[lines.size() - 2];
  const auto& raise = lines.back();
  EXPECT_FALSE(drop.rts);
  EXPECT_TRUE(raise.rts);
  EXPECT_TRUE(drop.dtr && raise.dtr);
  EXPECT_GE(raise.tick - drop.tick, 50u);

  const Answer stable = pollUntilStable();
  EXPECT_EQ(stable.status, PESO_ESTAVEL);
  // A reading without a decimal point is taken as a whole number, so "01500" is 1500 and not 1.5.
  EXPECT_EQ(stable.weight, 1500);
  EXPECT_EQ(scale->requests(), 11u);
  EXPECT_EQ(poll().status, PESO_ESTAVEL);  // no more requests
  EXPECT_EQ(scale->requests(), 11u);
  send(DrvBALANCA_Habilita, 0);
  EXPECT_EQ(send(DrvBALANCA_Fecha), 0);
}

// The ini asks for 2400 baud, even parity, 7 bits and 2 stop bits, yet the port must end up at
// 9600, no parity, 8 bits and one stop bit (stopBits 0 is the Win32 code for one). The line check
// reads the port settings when the scale calls it, so it sees what the driver set on opening.
TEST_F(ScaleUdcTest, Udc30000AsksWithEotAt9600WhateverTheStoredRate) {
  startScale(true, "COM1:2400,E,7,2");
  scale->setLineCheck([this] {
    const auto& c = com1.config();
    return c.baudRate == 9600 && c.byteSize == 8 && c.parity == 0 && c.stopBits == 0;
  });
  scale->setReading("01.234");
  openAndEnable();
  EXPECT_EQ(com1.config().baudRate, 9600u);
  EXPECT_EQ(countOf(com1.wire(), kx::testing::kEot), 1u);
  const Answer a = poll();
  EXPECT_EQ(a.status, PESO_INSTAVEL);
  EXPECT_EQ(a.weight, 1.234);
  EXPECT_EQ(pollUntilStable().weight, 1.234);
}

// A port name cut to four characters would turn COM10 into COM1, which is why com1 must stay
// closed. The scale is built directly on com10, as startScale() only serves com1.
TEST_F(ScaleUdcTest, Udc30000KeepsTheWholePortName) {
  kx::testing::FakeSerialPort com10{10};
  UranoScale far(com10, true);
  far.setReading("02.500");
  start("scaleudc", udcIni("COM10:4800,N,7,2", true), "BalancaDeCaixa");
  ASSERT_EQ(send(DrvBALANCA_Abre), 0);
  EXPECT_TRUE(com10.isOpen());
  EXPECT_FALSE(com1.isOpen());
  send(DrvBALANCA_Habilita, 1);
  EXPECT_EQ(poll().weight, 2.5);
  // Closes the port while the local com10 still exists.
  send(DrvBALANCA_Fecha);
}

TEST_F(ScaleUdcTest, LinesOfEveryForm) {
  struct Case {
    bool udc30000;
    std::string line;  // sent as it is, LF added
    std::int32_t status;
    double weight;
  };
  // Refused lines answer -1 and still store a weight of 0. Two literals are split in the middle
  // because an escape would otherwise take in the digits after it: \x80 followed by 00, and \0
  // followed by 00. The line with the NUL also needs its length given, 5 characters + NUL + 2
  // digits = 8, or the string would end at the NUL.
  const Case cases[] = {
      {false, "* 01500", PESO_INSTAVEL, 1500},
      {false, "* 00000", PESO_ZERO, 0},
      {false, "* 1.500", PESO_INSTAVEL, 1.5},
      {false, "*01500", -1, 0},                  // no blank
      {false, "# 01500", -1, 0},                 // no star
      {false, "* 015", -1, 0},                   // too short
      {false, "* -1500", PESO_INSTAVEL, -1500},  // a sign
      {false, "* 1e300", -1, 0},                 // an exponent
      {false,
       "* 01\x80"
       "00",
       PESO_INSTAVEL, 1},                            // the number ends before the byte
      {false, "* 001500\xB0", PESO_INSTAVEL, 1500},  // after the field: not read
      {false,
       std::string("* 015\0"
                   "00",
                   8),
       PESO_INSTAVEL, 15},  // ends at the NUL
      {true, "xPESO: 01.234", PESO_INSTAVEL, 1.234},
      {true, "xpeso: 01.234", PESO_INSTAVEL, 1.234},
      {true, "xPESO:01.234", -1, 0},
      {true, "xPESA: 01.234", -1, 0},
      {true, "xPESO: 0x1F00", PESO_ZERO, 0},  // the number is the 0
  };
  // A new folder and a new module for every case keep a reading of one line from counting towards
  // the next. The bytes go straight onto com1 instead of through setReading(), so malformed lines
  // can be sent too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = udcIni(c.udc30000 ? "COM1:9600,N,8,1" : "COM1:4800,N,7,2", c.udc30000);
    setup.stagedFiles = {"scaleudc.d32"};
    kx::testing::CheckoutFixture folder(setup);
    kx::testing::ModuleHost one(folder.path("scaleudc.d32"));
    ASSERT_TRUE(one.start("BalancaDeCaixa"));
    ASSERT_EQ(one.send(DrvBALANCA_Abre), 0);
    one.send(DrvBALANCA_Habilita, 1);
    kx::testing::Bytes line = kx::testing::bytesOf(c.line);
    line.push_back(0x0A);
    com1.send(line);
    clock.advance(100);
    // No case expects -99, so a weight left untouched would show up as a failure.
    double weight = -99;
    EXPECT_EQ(one.send(DrvBALANCA_LePeso, param(&weight)), c.status);
    EXPECT_EQ(weight, c.weight);
    one.finish();
  }
}

// The answer to the request made on enabling arrives after the driver is disabled. It must be
// taken off the port, hence no unread input, but must not show up as a weight.
TEST_F(ScaleUdcTest, FramesAreReadAndDroppedWhileDisabled) {
  startScale(false);
  scale->setReading("01500");
  openAndEnable();
  send(DrvBALANCA_Habilita, 0);
  const Answer a = poll();
  EXPECT_EQ(a.status, PESO_ZERO);
  EXPECT_EQ(a.weight, 0);
  EXPECT_EQ(com1.unreadInput(), 0u);
}

// Unlike a refused line, which stores 0, a closed port leaves the caller's variable at -99. The
// second call shows that a null pointer gets the same -1.
TEST_F(ScaleUdcTest, ClosedPortAnswersMinusOneAndStoresNothing) {
  startScale(false);
  double weight = -99;
  EXPECT_EQ(send(DrvBALANCA_LePeso, param(&weight)), -1);
  EXPECT_EQ(weight, -99);
  EXPECT_EQ(send(DrvBALANCA_LePeso, 0), -1);
}

TEST_F(ScaleUdcTest, FaultyLinesEndInTheirAnswerWithinABoundedTime) {
  // The time limit follows from the line: 128 bytes of 11 bits at 4800 baud take about 293 ms, and
  // with the 300 ms time-out that makes some 593 ms, below the 700 allowed.
  const FaultCase cases[] = {
      {"noise", ScaleFault::kNoise, -1},
      {"stall", ScaleFault::kStall, PESO_ZERO},
      {"endless", ScaleFault::kEndless, PESO_ZERO},
      {"overlong", ScaleFault::kOverlong, PESO_INSTAVEL},  // trailing blanks
      {"silent", ScaleFault::kSilent, PESO_ZERO},
  };
  startScale(false);
  openAndEnable();
  // 128 bytes at 4800 baud, 11 bits each, and the 300 ms time-out at most.
  expectFaultsAnswered(cases, "01500", 100, 700u);
}

// With a line check that always fails the scale counts no request at all, so the driver hears
// nothing and keeps answering PESO_ZERO.
TEST_F(ScaleUdcTest, ScaleAtOtherLineSettingsIsNeverStable) {
  startScale(true, "COM1:9600,N,8,1");
  scale->setLineCheck([] { return false; });
  scale->setReading("01.000");
  openAndEnable();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(poll().status, PESO_ZERO);
  EXPECT_EQ(scale->requests(), 0u);
}

TEST_F(ScaleUdcTest, PortInUseAnswersMinusFour) {
  startScale(false);
  // 5 is the Win32 access-denied error, which Windows gives for a serial port that another program
  // holds.
  com1.setOpenError(5);
  EXPECT_EQ(send(DrvBALANCA_Abre), DRVRET_NAOPRONTO);
  EXPECT_EQ(send(DrvBALANCA_LePeso, 0), -1);
}

}  // namespace
}  // namespace peripherals_test
