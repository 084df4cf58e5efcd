// scalefz.d32 through DriverProc against the simulated Filizola scale.
#include <clocale>
#include <cstring>
#include <vector>

#include "scale_fixture.h"

namespace peripherals_test {
namespace {

using kx::testing::FilizolaScale;
using kx::testing::ScaleFault;

// The model number goes into Modelo as it is. startModel casts the simulator's enum for it, so the
// enumerators must keep the values the driver expects, such as 1 for kBp15.
std::string fzIni(int model, const std::string& comm = "COM1:2400,N,8,1") {
  return "[FilizolaCaixa]\r\nPortaDeComunicacao=" + comm + "\r\nModelo=" + std::to_string(model) +
         "\r\n";
}

class ScaleFzTest : public ScaleOnCom1Test<FilizolaScale> {
 protected:
  // The 200 ms are what askAfresh lets pass for earlier answers to end before it empties the line.
  ScaleFzTest() : ScaleOnCom1Test(200) {}

  // Neither sets a reading nor opens the port. A test sets the reading before openAndEnable,
  // because enabling already sends the first request.
  void startModel(FilizolaScale::Model model) {
    scale.reset();  // lets go of the port before the next scale takes it
    scale = std::make_unique<FilizolaScale>(com1, model);
    start("scalefz", fzIni(static_cast<int>(model)), "BalancaDeCaixa");
  }
};

TEST_F(ScaleFzTest, Bp15WeighingEndsStableAfterTenEqualReadingsAndStopsAsking) {
  startModel(FilizolaScale::Model::kBp15);
  scale->setReading("01500");
  openAndEnable();
  // The first reading only gives the others something to be compared with. Ten equal ones must
  // follow, so frames 1 to 10 are unstable and frame 11 is stable.
  for (int i = 0; i < 10; ++i) {
    const Answer a = poll();
    ASSERT_EQ(a.status, PESO_INSTAVEL) << "frame " << i + 1;
    EXPECT_EQ(a.weight, 1500);
  }
  const Answer stable = poll();
  EXPECT_EQ(stable.status, PESO_ESTAVEL);
  EXPECT_EQ(stable.weight, 1500);
  // Enabling asks once and each of the ten unstable polls asks for the next frame, 1 + 10 = 11.
  // The stable poll asks for nothing.
  EXPECT_EQ(scale->requests(), 11u);

  // A stable weight ends the requests until the front-end enables again.
  EXPECT_EQ(poll().status, PESO_ESTAVEL);
  EXPECT_EQ(scale->requests(), 11u);
  // Request 12 is made here and request 13 by the poll below, since its answer is not a stable
  // weight.
  send(DrvBALANCA_Habilita, 1);
  EXPECT_EQ(poll().status, PESO_ZERO);  // the same weight as the last stable one
  EXPECT_EQ(scale->requests(), 13u);    // and the next is asked for

  scale->setReading("IIIII");
  EXPECT_EQ(poll().status, PESO_ZERO);  // answered before the load moved
  const Answer moving = poll();
  EXPECT_EQ(moving.status, PESO_INSTAVEL);
  EXPECT_EQ(moving.weight, 0);
  // The stable weight was cleared: 1500 counts from the start again.
  scale->setReading("01500");
  EXPECT_EQ(poll().status, PESO_INSTAVEL);

  send(DrvBALANCA_Habilita, 0);
  EXPECT_EQ(send(DrvBALANCA_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(ScaleFzTest, WholeWeighingOfEachModel) {
  struct Case {
    FilizolaScale::Model model;
    std::vector<std::string> readings;  // a load that swings, then settles
    // In grams for every model, although the MF-30 and CS line readings are in kilograms: " 2.500"
    // is expected as 2500.
    double weight;
  };
  const Case cases[] = {
      {FilizolaScale::Model::kBp15, {"IIIII", "00950", "01020", "IIIII", "01000"}, 1000},
      {FilizolaScale::Model::kMf30, {"IIIIII", " 0.950", " 1.020", " 1.000"}, 1000},
      {FilizolaScale::Model::kCsLine, {"IIIIII", " 2.480", " 2.500"}, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.model));
    // There is no host on the first turn. Later the old driver must be finished before start loads
    // it again with the next model's settings.
    if (host) {
      // What the last scale still sent is gone with the port's queues.
      clock.advance(200);
      com1.stopSending();
      host->finish();
      host.reset();
    }
    startModel(c.model);
    scale->setReadings(c.readings);
    openAndEnable();
    const Answer a = pollUntilStable();
    EXPECT_EQ(a.status, PESO_ESTAVEL);
    EXPECT_EQ(a.weight, c.weight);
    send(DrvBALANCA_Habilita, 0);
    EXPECT_EQ(send(DrvBALANCA_Fecha), 0);
  }
}

TEST_F(ScaleFzTest, ChangedReadingKeepsTheCountOfEqualOnes) {
  startModel(FilizolaScale::Model::kBp15);
  // Five equal, one other, then equal again: the count goes on from five.
  scale->setReadings({"01000", "01000", "01000", "01000", "01000", "01000", "02000", "01000",
                      "01000", "01000", "01000", "01000", "01000"});
  openAndEnable();
  int polls = 0;
  Answer a{};
  // The limit of 30 polls makes a count that never completes fail the test instead of hanging it.
  do {
    a = poll();
    ++polls;
  } while (a.status != PESO_ESTAVEL && polls < 30);
  EXPECT_EQ(a.status, PESO_ESTAVEL);
  EXPECT_EQ(a.weight, 1000);
  // Reading 1 is the reference and 2 to 6 make five equal. Reading 7 is another weight and reading
  // 8 differs from it, so neither counts. Readings 9 to 13 make the other five, ten in all. Had
  // the count started over, poll 13 would still be unstable.
  EXPECT_EQ(polls, 13);
}

TEST_F(ScaleFzTest, Mf30AndCsLineReadKilogramsAsGrams) {
  struct Case {
    FilizolaScale::Model model;
    std::string reading;
    std::int32_t status;
    double weight;
  };
  // A reading with a decimal point is in kilograms, so " 0.125" becomes 125 and " 12.34" becomes
  // 12340. "  1500" has none and is taken as grams already.
  const Case cases[] = {
      {FilizolaScale::Model::kMf30, " 1.500", PESO_INSTAVEL, 1500},
      {FilizolaScale::Model::kMf30, " 0.125", PESO_INSTAVEL, 125},
      {FilizolaScale::Model::kMf30, "  1500", PESO_INSTAVEL, 1500},
      {FilizolaScale::Model::kMf30, "IIIIII", PESO_INSTAVEL, 0},
      {FilizolaScale::Model::kMf30, " 0.000", PESO_ZERO, 0},
      {FilizolaScale::Model::kMf30, " 1", -1, 0},                     // too short
      {FilizolaScale::Model::kMf30, " 1e3  ", -1, 0},                 // an exponent
      {FilizolaScale::Model::kMf30, " +1.50", -1, 0},                 // a sign
      {FilizolaScale::Model::kMf30, " -0.150", PESO_INSTAVEL, -150},  // a tare
      {FilizolaScale::Model::kMf30, " 1.500\xB0", PESO_INSTAVEL, 1500},
      {FilizolaScale::Model::kMf30,
       std::string(" 1.5\0"
                   "00",
                   7),
       PESO_INSTAVEL, 1500},
      {FilizolaScale::Model::kCsLine, " -0.150", PESO_INSTAVEL, -150},
      {FilizolaScale::Model::kCsLine, " 2.250", PESO_INSTAVEL, 2250},
      {FilizolaScale::Model::kCsLine, " 12.34", PESO_INSTAVEL, 12340},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    // Each case has its own scale, folder and driver instead of the fixture's. They are destroyed
    // in reverse order at the end of the turn: the host goes before its folder, and the scale
    // last, which frees the port for the next case.
    FilizolaScale scaleHere(com1, c.model);
    scaleHere.setReading(c.reading);
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = fzIni(static_cast<int>(c.model));
    setup.stagedFiles = {"scalefz.d32"};
    kx::testing::CheckoutFixture folder(setup);
    kx::testing::ModuleHost one(folder.path("scalefz.d32"));
    ASSERT_TRUE(one.start("BalancaDeCaixa"));
    ASSERT_EQ(one.send(DrvBALANCA_Abre), 0);
    // What the last case's scale still sent goes first.
    clock.advance(200);
    com1.stopSending();
    // Resets the reading state, so that the enabling below asks for this case's frame from a fresh
    // start.
    one.send(DrvBALANCA_Limpa);
    one.send(DrvBALANCA_Habilita, 1);
    clock.advance(80);
    // No case expects -99, so the check below also shows that the driver stored a weight. For a
    // refused frame with status -1 it stores 0.
    double weight = -99;
    EXPECT_EQ(one.send(DrvBALANCA_LePeso, param(&weight)), c.status);
    EXPECT_EQ(weight, c.weight);
    one.finish();
  }
}

TEST_F(ScaleFzTest, Bp15FramesOfEveryForm) {
  struct Case {
    // A std::string built with an explicit length can hold a NUL in the middle, which one of the
    // cases needs.
    std::string reading;
    std::int32_t status;
    double weight;
  };
  // The number ends at the first character that cannot belong to it, so "01a00" gives 1. An
  // exponent is different: "1e+03" is refused as a whole and read neither as 1 nor as 1000.
  const Case cases[] = {
      {"01500", PESO_INSTAVEL, 1500},
      {"00000", PESO_ZERO, 0},
      {"NNNNN", PESO_NNNNN, 0},
      {"SSSSS", PESO_SSSSS, 0},
      {"IIIII", PESO_INSTAVEL, 0},
      {"AAAAA", -1, 0},
      {"0150", -1, 0},              // five bytes in all
      {"015000", -1, 0},            // seven
      {"01a00", PESO_INSTAVEL, 1},  // what follows the number is not read
      {"1e+03", -1, 0},
      {std::string("01\0"
                   "00",
                   5),
       PESO_INSTAVEL, 1},  // the number ends at the NUL
      {"01\xE9"
       "00",
       PESO_INSTAVEL, 1},
      {"99999", PESO_INSTAVEL, 99999},
  };
  startModel(FilizolaScale::Model::kBp15);
  openAndEnable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    askAfresh(c.reading);
    // Taken after askAfresh, whose enabling has already made one request, so the difference below
    // is the poll's own.
    const unsigned asked = scale->requests();
    const Answer a = poll();
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.weight, c.weight);
    // Anything but a stable weight asks for the next one.
    EXPECT_EQ(scale->requests(), asked + 1);
  }
}

TEST_F(ScaleFzTest, NothingIsReadWhileDisabled) {
  startModel(FilizolaScale::Model::kBp15);
  scale->setReading("01500");
  openAndEnable();
  // The request from enabling is already out, so its answer still arrives. It has to stay in the
  // port's queue, which the unread count below shows.
  send(DrvBALANCA_Habilita, 0);
  const Answer a = poll();
  EXPECT_EQ(a.status, PESO_ZERO);
  EXPECT_GT(com1.unreadInput(), 0u);
}

TEST_F(ScaleFzTest, LePesoWithoutAPlaceForTheWeightStillAnswersTheStatus) {
  startModel(FilizolaScale::Model::kBp15);
  scale->setReading("01500");
  openAndEnable();
  clock.advance(80);
  // The frame is used up even though there is nowhere to store its weight, and the next one is
  // asked for. That is why the poll below gets a reading.
  EXPECT_EQ(send(DrvBALANCA_LePeso, 0), PESO_INSTAVEL);
  EXPECT_EQ(poll().weight, 1500);
}

TEST_F(ScaleFzTest, OpeningsNestAndHabilitaAnswersThePreviousValue) {
  startModel(FilizolaScale::Model::kBp15);
  // A close too many must not be counted. If it were, the two openings below would add up to one
  // and the first close would already shut the port.
  EXPECT_EQ(send(DrvBALANCA_Fecha), 0);  // closed already
  ASSERT_EQ(send(DrvBALANCA_Abre), 0);
  ASSERT_EQ(send(DrvBALANCA_Abre), 0);
  EXPECT_EQ(com1.openCount(), 1u);
  EXPECT_EQ(send(DrvBALANCA_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvBALANCA_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());

  int someRecord = 0;
  const DRVPARAM pointer = param(&someRecord);
  const std::uint32_t before = clock.now();
  // Any value other than 0 enables, even an address. The value is kept as given and comes back as
  // the answer to the next call, so the 0 here is the state before any enabling.
  EXPECT_EQ(send(DrvBALANCA_Habilita, pointer), 0);
  EXPECT_LT(clock.now() - before, 50u);  // no request spins on a closed port
  EXPECT_EQ(send(DrvBALANCA_Habilita, 7), static_cast<std::int32_t>(pointer));
  EXPECT_EQ(send(DrvBALANCA_Habilita, 0), 7);

  // Starts at 55 so that the 0 expected below can only come from the driver.
  std::int32_t consulta = 55;
  EXPECT_EQ(send(DrvBALANCA_Consulta, param(&consulta)), 0);
  EXPECT_EQ(consulta, 0);
  EXPECT_EQ(send(DrvBALANCA_Consulta, 0), 0);
  EXPECT_EQ(send(DrvBALANCA_Reservado10B), 0);
}

TEST_F(ScaleFzTest, PortThatCannotBeOpenedAnswersMinusFour) {
  startModel(FilizolaScale::Model::kBp15);
  com1.setOpenError(5);  // in use by another program
  EXPECT_EQ(send(DrvBALANCA_Abre), DRVRET_NAOPRONTO);
  // A failed opening leaves nothing behind that would keep a later try from succeeding.
  com1.setOpenError(0);
  EXPECT_EQ(send(DrvBALANCA_Abre), 0);
}

TEST_F(ScaleFzTest, MalformedPortSettingAnswersMinusFourWithATraceLine) {
  scale = std::make_unique<FilizolaScale>(com1, FilizolaScale::Model::kBp15);
  start("scalefz", "[FilizolaCaixa]\r\nPortaDeComunicacao=LPT1:2400,X\r\n", "BalancaDeCaixa");
  // The answer is the same as for a port in use; the trace line is what tells the two apart.
  EXPECT_EQ(send(DrvBALANCA_Abre), DRVRET_NAOPRONTO);
  EXPECT_TRUE(traced("PortaDeComunicacao invalida")) << ::testing::PrintToString(traceLines());
}

// Every fault of the scale ends in an answer, within a bounded time.
TEST_F(ScaleFzTest, FaultyFramesEndInTheirAnswerWithinABoundedTime) {
  // A frame that arrives but makes no sense answers -1. One that never completes leaves the state
  // as it was after the reset, which is PESO_ZERO.
  const FaultCase cases[] = {
      {"noise", ScaleFault::kNoise, -1},
      {"stall", ScaleFault::kStall, PESO_ZERO},  // dropped, state unchanged
      {"endless", ScaleFault::kEndless, PESO_ZERO},
      {"overlong", ScaleFault::kOverlong, -1},
      {"silent", ScaleFault::kSilent, PESO_ZERO},
  };
  startModel(FilizolaScale::Model::kBp15);
  scale->setReading("01500");
  openAndEnable();
  // 128 bytes at 2400 baud and the 200 ms time-out at most.
  expectFaultsAnswered(cases, "01500", 80, 800u);
}

TEST_F(ScaleFzTest, WeightsReadTheSameUnderACommaLocale) {
  // The same locale goes by different names from system to system, so several spellings are tried.
  const char* names[] = {"pt_BR.UTF-8", "pt_BR.utf8", "pt_BR", "de_DE.UTF-8", "de_DE.utf8"};
  const char* chosen = nullptr;
  for (const char* n : names) {
    // A result other than null also means the locale is now set for the whole process, so the
    // driver started below runs under it.
    if (std::setlocale(LC_ALL, n) != nullptr) {
      chosen = n;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  startModel(FilizolaScale::Model::kMf30);
  // A parser that follows the locale would stop at the point and read 1 instead of 1.500.
  scale->setReading(" 1.500");
  openAndEnable();
  const Answer a = poll();
  // Restored before the check, so that later tests in this process do not run with a decimal
  // comma.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(a.weight, 1500);
}

}  // namespace
}  // namespace peripherals_test
