// Pharmacy-benefit sales through the e-Pharma stand-in, which the host's
// idle calls drive on the virtual clock.
#include "convdata_fixture.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/platform/process.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/process_starts.h"

namespace kx::data {
namespace {

using kx::testing::ePharmaItem;
using Fault = kx::testing::PbmScriptAnswer::Fault;
using Answer = kx::testing::PbmScriptAnswer;

constexpr const char* kEanA = "7891000100103";
constexpr const char* kEanB = "7896004000015";

Answer authorization() {
  Answer a;
  a.items = {ePharmaItem(kEanA, 3, 1500, 300, 1200, "ABC"),
             ePharmaItem(kEanB, 1, 5000, 1000, 4000, "XYZ12345")};
  return a;
}

class EPharmaTest : public ConvDataTest {
 protected:
  void SetUp() override { ePharmaOn(); }

  // ASSERT_EQ ends only this helper, not the calling test, which goes on after a failure here. The
  // values 12 and 345678 matter later: they are sent in the closing request, not in this one.
  void authorize(Answer answer = authorization()) {
    fake->script({answer});
    Request r("1234", 12, 345678);
    ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
  }
};

TEST_F(EPharmaTest, AuthorizationBringsItemsThenASaleCloses) {
  fake->script({authorization()});
  Request r("1234", 12, 345678);
  ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
  EXPECT_EQ(std::int32_t{r.get().Numero}, 1234567);
  EXPECT_EQ(r.out(), "987654");
  // The text reads as 0002 for the sequence, 04 for the function and 000000001234 for the card.
  // ValorA and ValorB do not appear yet.
  ASSERT_EQ(fake->requests().size(), 1u);
  // The first request carries sequence 2; the card zero-padded to 12.
  EXPECT_EQ(fake->requests()[0],
            "000204000000001234"
            "1\r\n");

  Request query;
  query.item(kEanA, 0);
  ASSERT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, query), 0);
  // Quantidade is an output here: the 0 passed in is replaced by the 3 units still available.
  EXPECT_EQ(std::int32_t{query.get().Quantidade}, 3);
  EXPECT_DOUBLE_EQ(double{query.get().Valor1}, 12.0);

  Request include;
  // Two units of the first item and one of the second go in, then one of the first comes out,
  // which leaves one of each: 2 units and 39.00.
  ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, include.item(kEanA, 2)), 0);
  ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, include.item(kEanB, 1)), 0);
  ASSERT_EQ(pbm(DrvCONVENIO_PBMRetiraItem, include.item(kEanA, 1)), 0);
  std::int32_t sold = 0;
  double total = 0;
  EXPECT_EQ(host->send(DrvCONVENIO_PBMNumItens, reinterpret_cast<DRVPARAM>(&sold)), 0);
  EXPECT_EQ(host->send(DrvCONVENIO_PBMTotal, reinterpret_cast<DRVPARAM>(&total)), 0);
  EXPECT_EQ(sold, 2);
  EXPECT_DOUBLE_EQ(total, 9.0 + 30.0);  // (value 3 - value 2) per unit

  Answer closing;
  // The leading zeros are dropped on the way to the front-end, so this comes out as 555111.
  closing.authorization = "000000555111";
  // Each @ ends a line, so the doubled one gives an empty line and the coupon reads back as four
  // lines.
  closing.coupon = "FARMACIA@  ITEM 1@@TOTAL 39,00";
  fake->script({closing});
  Request out;
  ASSERT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()), 0) << lastError();
  EXPECT_EQ(out.out(), "555111");
  ASSERT_EQ(fake->requests().size(), 2u);
  // The header is sequence 0003, function 03, ValorA as 0012, ValorB as 345678 and the padded
  // card. Each item line then carries the EAN, the net quantity in two digits (2 - 1 = 01 for the
  // first), the third value in cents in seven digits, and the code padded to eight characters.
  const std::string expected =
      "0003030012345678000000001234"
      "1\r\n" +
      std::string(kEanA) + "01" + "0001200" + "1" + "ABC     " + "0000000" + std::string(40, ' ') +
      "\r\n" + kEanB + "01" + "0004000" + "1" + "XYZ12345" + "0000000" + std::string(40, ' ') +
      "\r\n";
  EXPECT_EQ(fake->requests()[1], expected);

  // Reading to the end also writes CONVEP.TMP, where a NUL follows each line: 9 + 9 + 1 + 12 = 31
  // bytes. The expected text needs that explicit length, since the first NUL would otherwise end
  // it.
  EXPECT_EQ(couponLines(), (std::vector<std::string>{"FARMACIA", "  ITEM 1", "", "TOTAL 39,00"}));
  // The lines read were saved; a reprint prints the coupon again.
  EXPECT_EQ(work.read("CONVEP.TMP"), std::string("FARMACIA\0  ITEM 1\0\0TOTAL 39,00\0", 31));
  EXPECT_EQ(couponLines(0x10000),
            (std::vector<std::string>{"FARMACIA", "  ITEM 1", "", "TOTAL 39,00"}));
}

// A reprint needs the saved copy but prints the coupon the client holds; a
// module loaded again holds none, whatever copy is on disk.
TEST_F(EPharmaTest, AReprintPrintsTheCurrentCouponNotTheSavedCopy) {
  authorize();
  Request include;
  ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, include.item(kEanA, 1)), 0);
  Answer closing;
  closing.coupon = "NOVO@CUPOM";
  fake->script({closing});
  Request out;
  ASSERT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()), 0) << lastError();
  // Plants a copy that differs from the coupon in memory, so the result shows which of the two is
  // printed. The reprint also writes the file anew, with 5 + 6 = 11 bytes.
  work.write("CONVEP.TMP", std::string("VELHO\0", 6));
  EXPECT_EQ(couponLines(0x10000), (std::vector<std::string>{"NOVO", "CUPOM"}));
  EXPECT_EQ(work.read("CONVEP.TMP"), std::string("NOVO\0CUPOM\0", 11));

  // The reload drops the coupon in memory, but the working folder belongs to the fixture and keeps
  // the file. Both the reprint and the plain read then answer -11.
  ePharmaOn();
  ASSERT_TRUE(work.exists("CONVEP.TMP"));
  Request line;
  EXPECT_EQ(host->send(DrvCONVENIO_PBMLeCupom, 0x10000, line.param()), -11);
  EXPECT_EQ(host->send(DrvCONVENIO_PBMLeCupom, 0, line.param()), -11);
}

// The coupon of the last sale stays until an authorization goes through.
TEST_F(EPharmaTest, AFailedAuthorizationKeepsTheLastCoupon) {
  authorize();
  Request include;
  ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, include.item(kEanA, 1)), 0);
  Answer closing;
  closing.coupon = "ULTIMA@VENDA";
  fake->script({closing});
  Request out;
  ASSERT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()), 0) << lastError();

  Answer refused = authorization();
  refused.ok = false;
  refused.message = "CARTAO INVALIDO";
  fake->script({refused});
  Request r("55");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1);
  EXPECT_EQ(couponLines(), (std::vector<std::string>{"ULTIMA", "VENDA"}));

  // This accepted authorization is what clears the coupon: the same read that gave two lines after
  // the refusal now gives none.
  authorize();
  EXPECT_TRUE(couponLines().empty());
}

// A request whose local file cannot be made is never numbered: the next
// one carries the number it would have had.
TEST_F(EPharmaTest, ARequestNotMadeTakesNoSequenceNumber) {
  fake->script({authorization()});
  {
    kx::testing::FileFaults faults;
    faults.failOpens("ep.tmp", 1);
    Request r("1234");
    EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1);
  }
  EXPECT_EQ(lastError(), "Erro de Comunicação");
  EXPECT_TRUE(fake->requests().empty());
  Request r("1234");
  ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
  ASSERT_EQ(fake->requests().size(), 1u);
  EXPECT_EQ(fake->requests()[0].substr(0, 6), "000204");
}

TEST_F(EPharmaTest, ItemLimitsLeaveTheCountersAlone) {
  authorize();
  struct Case {
    std::uint32_t message;
    const char* ean;
    int quantity;
    std::int32_t result;
  };
  // The first item was authorized for 3 units, so 4 is refused. An unknown EAN gives 0 on include
  // and remove, which a caller cannot tell from success by the result alone, but -1 on a query.
  const Case cases[] = {
      {DrvCONVENIO_PBMIncluiItem, kEanA, 4, -1},           // above what remains
      {DrvCONVENIO_PBMIncluiItem, kEanA, -2, -1},          // negative: never sells back
      {DrvCONVENIO_PBMRetiraItem, kEanA, -2, -1},          // negative remove
      {DrvCONVENIO_PBMRetiraItem, kEanA, 1, -1},           // nothing sold yet
      {DrvCONVENIO_PBMIncluiItem, "7890000000000", 1, 0},  // unknown: 0, nothing
      {DrvCONVENIO_PBMRetiraItem, "7890000000000", 1, 0},
      {DrvCONVENIO_PBMConsultaItem, "7890000000000", 1, -1},
  };
  for (const Case& c : cases) {
    Request r;
    EXPECT_EQ(pbm(c.message, r.item(c.ean, c.quantity)), c.result)
        << c.message << " " << c.quantity;
    // Starting from -1 makes the zeros below prove that the module wrote them.
    std::int32_t sold = -1;
    double total = -1;
    host->send(DrvCONVENIO_PBMNumItens, reinterpret_cast<DRVPARAM>(&sold));
    host->send(DrvCONVENIO_PBMTotal, reinterpret_cast<DRVPARAM>(&total));
    EXPECT_EQ(sold, 0);
    EXPECT_EQ(total, 0);
  }
  // Selling everything leaves nothing to query.
  Request r;
  // The second item has a single unit, so this sale uses it up, and the query that follows answers
  // -1 just as it does for an unknown EAN.
  ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, r.item(kEanB, 1)), 0);
  EXPECT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, r.item(kEanB, 0)), -1);
  EXPECT_EQ(host->send(DrvCONVENIO_PBMNumItens, 0), -1);
  EXPECT_EQ(host->send(DrvCONVENIO_PBMTotal, 0), -1);
}

TEST_F(EPharmaTest, ClosingWithNothingSoldSendsNothing) {
  authorize();
  Request out;
  // The count stays at 1, the authorization's own request. With 0 as first parameter the call
  // closes the sale and needs something sold; with 1, as further down, it drops the sale and
  // succeeds.
  EXPECT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()), -1);
  EXPECT_EQ(fake->requests().size(), 1u);
  EXPECT_FALSE(exchange.exists("env/x.txt"));
  // A drop sends nothing either.
  EXPECT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 1, out.param()), 0);
  EXPECT_EQ(fake->requests().size(), 1u);
}

TEST_F(EPharmaTest, FaultsEndInTheirResultAndMessage) {
  struct Case {
    const char* name;
    Answer answer;
    std::int32_t result;
    const char* message;
  };
  Answer refused = authorization();
  refused.ok = false;
  refused.message = "CARTAO INVALIDO";
  Answer silent;
  silent.fault = Fault::kSilence;
  Answer wrong = authorization();
  wrong.fault = Fault::kWrongSequence;
  Answer shortLine;
  shortLine.fault = Fault::kShortFirstLine;
  Answer late = authorization();
  late.fault = Fault::kLate;
  // The default wait is 180000 ms: an answer after 60000 falls inside it, while the 200000 used
  // below comes too late.
  late.lateMs = 60000;
  Answer tooLate = authorization();
  tooLate.fault = Fault::kLate;
  tooLate.lateMs = 200000;
  const Case cases[] = {
      {"refused", refused, -1, "CARTAO INVALIDO"},
      {"silent", silent, -1, "TimeOut Resposta"},
      {"wrong sequence", wrong, -1, "TimeOut Resposta"},
      {"short first line", shortLine, -1, "TimeOut Resposta"},
      {"late", late, 0, ""},
      {"too late", tooLate, -1, "TimeOut Resposta"},
  };
  for (const Case& c : cases) {
    fake = std::make_unique<kx::testing::EPharmaFake>(tx, rx);
    fake->script({c.answer});
    const std::uint32_t started = clock.now();
    Request r("99");
    EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), c.result) << c.name;
    // The "late" row follows one that timed out, so its empty text shows that a success clears the
    // earlier message.
    EXPECT_EQ(lastError(), c.message) << c.name;
    // A wrong sequence or a short first line does not end the wait early: the module goes on
    // waiting for a valid answer until the full time has passed on the virtual clock.
    if (std::string(c.message) == "TimeOut Resposta") {
      EXPECT_GE(clock.now() - started, 180000u) << c.name;
    }
  }
}

TEST_F(EPharmaTest, AFirstLineOf48TakesNoNumbers) {
  Answer a = authorization();
  a.fault = Fault::kFirstLine48;
  fake->script({a});
  Request r("1");
  // The preset -5 shows that the 0 below is written by the call and not merely left over. The
  // authorization itself still succeeds.
  r.get().Numero = -5;
  ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0);
  EXPECT_EQ(std::int32_t{r.get().Numero}, 0);
  EXPECT_EQ(r.out(), "");
}

// An answer is read only once its writer is done: held open, or closed
// between two writes.
TEST_F(EPharmaTest, AHalfWrittenAnswerIsNeverRead) {
  for (Fault fault : {Fault::kTwoParts, Fault::kTwoPartsClosed}) {
    fake = std::make_unique<kx::testing::EPharmaFake>(tx, rx);
    Answer a = authorization();
    a.fault = fault;
    fake->script({a});
    Request r("1");
    ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
    Request query;
    // This is the last item of the answer, so finding it shows that reading went beyond the first
    // one.
    EXPECT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, query.item(kEanB, 0)), 0);
    EXPECT_EQ(r.out(), "987654");
  }
}

TEST_F(EPharmaTest, BadRequestsWriteNoFile) {
  struct Case {
    const char* card;
    int a;
    int b;
  };
  // Each row breaks one limit of the fixed-width request: ValorA has four digits, ValorB six and
  // the card twelve, with no control character or negative value. The card literal is split
  // because \x would take the following 4 as another hex digit.
  const Case cases[] = {{"1234", 10000, 0},
                        {"1234", 0, 1000000},
                        {"12\x01"
                         "4",
                         0, 0},
                        {"1234", -1, 0},
                        {"1234567890123", 0, 0}};
  for (const Case& c : cases) {
    Request r(c.card, c.a, c.b);
    EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1) << c.card << " " << c.a << " " << c.b;
  }
  Request nullCard;
  // The Request constructor always points Cartao at its buffer, so the null has to be set by hand.
  // The call after it passes no request block at all.
  nullCard.get().Cartao = nullptr;
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, nullCard), -1);
  EXPECT_EQ(host->send(DrvCONVENIO_PBMAutoriza, 0), -1);
  EXPECT_TRUE(fake->requests().empty());
  EXPECT_FALSE(exchange.exists("env/x.txt"));
}

// The request reaches TX in one step: a write that fails part way leaves no
// half request for the program to take.
TEST_F(EPharmaTest, ARequestIsDeliveredWholeOrNotAtAll) {
  {
    kx::testing::FileFaults faults;
    faults.failWrites(1, 5, 1);  // ep.tmp is written, then TX's write fails after 5 bytes
    Request r("1234");
    EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1);
    EXPECT_EQ(lastError(), "Erro de Disco");
  }
  EXPECT_FALSE(exchange.exists("env/x.txt"));
  // Listing the folder also rules out a partial file left under some other name.
  EXPECT_EQ(exchange.names("env").size(), 0u);
  EXPECT_TRUE(fake->requests().empty());
  authorize();  // the next request works
}

// Once TX holds the request it is sent: a local copy that will not go away
// must not make the host send it twice.
TEST_F(EPharmaTest, AnUndeletableLocalCopyDoesNotFailADeliveredRequest) {
  namespace kp = kx::platform;
  const std::string local = kp::tempPath() + "ep.tmp";
  // Sharing read and write lets the module still fill ep.tmp, while the missing delete sharing is
  // what keeps it from removing the file. The handle must be closed before the test deletes the
  // file itself.
  const kp::FileHandle held =
      kp::openFile(local.c_str(), kp::kAccessRead, kp::kShareRead | kp::kShareWrite,
                   kp::Disposition::kOpenAlways);
  ASSERT_NE(held, kp::kInvalidFile);
  fake->script({authorization()});
  Request r("1234");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
  EXPECT_EQ(fake->requests().size(), 1u);
  kp::closeFile(held);
  kp::deleteFile(local.c_str());
}

TEST_F(EPharmaTest, ATimeOutOfZeroWaitsTheDefault) {
  // If 0 were taken literally the wait would be over at once; the answer after 90000 ms is
  // accepted only because the 180000 ms default applies.
  ePharmaOn("EPTimeOut=0\r\n");
  Answer late = authorization();
  late.fault = Fault::kLate;
  late.lateMs = 90000;
  fake->script({late});
  Request r("1");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
}

// The host's idle action calls back into the module while it waits: the
// inner call is refused and the outer exchange goes on.
TEST_F(EPharmaTest, AReentrantCallDuringAWaitIsRefused) {
  Answer late = authorization();
  late.fault = Fault::kLate;
  late.lateMs = 3000;
  fake->script({late});
  std::vector<std::int32_t> inner;
  onIdle = [&] {
    Request again("5");
    inner.push_back(host->send(DrvCONVENIO_PBMAutoriza, again.param()));
  };
  Request r("1");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
  // The lambda refers to the local `inner`, while the fixture that stores it outlives the test
  // body, so it is cleared here.
  onIdle = nullptr;
  ASSERT_FALSE(inner.empty());
  for (std::int32_t result : inner) EXPECT_EQ(result, -1);
  EXPECT_EQ(fake->requests().size(), 1u);
  EXPECT_GE(host->moduleHost().idleCalls(), 6u);  // a poll every 500 ms
}

TEST_F(EPharmaTest, ActivationStartsTheProgramOnceThenAsks) {
  kx::testing::ProcessStarts starts;
  starts.answer(kx::testing::ProcessStarts::Answer::kPretend);
  // The fixture adds an empty EPComandoAtivacao after these lines, and the first of two equal keys
  // counts, so this command wins.
  ePharmaOn("EPComandoAtivacao=c:\\e-pharma\\e-pharma.exe -minimo\r\n");
  EXPECT_EQ(host->send(DrvCONVENIO_PBMAtiva), 1) << lastError();
  EXPECT_EQ(host->send(DrvCONVENIO_PBMAtiva), 1);
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts()[0].commandLine, "c:\\e-pharma\\e-pharma.exe -minimo");
  EXPECT_EQ(starts.starts()[0].show, kx::platform::kShowMinimized);
  // Both activations asked the service, although the program was started only for the first. The
  // text is sequence 0002 followed by function 97.
  ASSERT_EQ(fake->requests().size(), 2u);
  EXPECT_EQ(fake->requests()[0], "000297");

  Answer silent;
  silent.fault = Fault::kSilence;
  fake->script({silent});
  // A silent service makes activation answer 0, not the -1 of a failed authorization, and the
  // message is its own rather than the time-out text.
  EXPECT_EQ(host->send(DrvCONVENIO_PBMAtiva), 0);
  EXPECT_EQ(lastError(), "Módulo e-Pharma Inativo");
}

TEST_F(EPharmaTest, Function1020AndServicesSwitchedOff) {
  EXPECT_EQ(host->send(DrvCONVENIO_PBMFuncao1020), 0);
  EXPECT_EQ(fake->requests().back(), "00021020");
  settings("UsaEPharma=0\r\nUsaVidaLink=0\r\n");
  EXPECT_EQ(host->send(DrvCONVENIO_PBMFuncao1020), 0);
  Request r("1");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0);  // VidaLink chosen, and off
  EXPECT_TRUE(fake->requests().empty());
  // 0x14C and 0x150 are routed like the other messages: off answers 0.
  EXPECT_EQ(host->send(0x150), 0);
  EXPECT_EQ(host->send(0x14C), 0);
  settings("UsaEPharma=1\r\nUsaVidaLink=0\r\n");
  EXPECT_EQ(host->send(DrvCONVENIO_PBMSeleciona, PBM_EPHARMA), 0);
  EXPECT_EQ(host->send(0x150), -1);
  EXPECT_EQ(host->send(0x14C), 0);
  EXPECT_TRUE(fake->requests().empty());
}

// A service's coupon line can be 4096 characters; the front-end's text
// holds 127.
TEST_F(EPharmaTest, LongCouponLinesAreCutToTheFrontEndsText) {
  authorize();
  Request include;
  ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, include.item(kEanA, 1)), 0);
  Answer closing;
  // The 5000 characters already exceed the 4096 that are kept, so the @ and FIM are lost and one
  // line remains. That line is cut again to 127 characters, which leaves room for the NUL in the
  // 128-byte text.
  closing.coupon = std::string(5000, 'C') + "@FIM";
  fake->script({closing});
  Request out;
  ASSERT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()), 0);
  const std::vector<std::string> lines = couponLines();
  ASSERT_EQ(lines.size(), 1u);  // the coupon text is kept to 4096 characters
  EXPECT_EQ(lines[0], std::string(127, 'C'));
}

TEST_F(EPharmaTest, AnswersWithManyOrLongLinesKeepAHundredItems) {
  Answer many;
  // The EANs run from 7890000000000 to 7890000000149. Keeping the first hundred makes ...0099 the
  // last one found and ...0100 the first one missing; if the overlong line counted as several
  // items, ...0099 would be pushed out.
  for (int i = 0; i < 150; ++i) {
    many.items.push_back(ePharmaItem(std::to_string(7890000000000LL + i), 1, 100, 0, 100, "I"));
  }
  many.items[0] += std::string(10000, '9');  // one overlong line stays one item
  authorize(many);
  Request r;
  EXPECT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, r.item("7890000000099", 0)), 0);
  EXPECT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, r.item("7890000000100", 0)), -1);
  EXPECT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, r.item("7890000000000", 0)), 0);
}

TEST_F(EPharmaTest, ACouponCopyIsReplacedWhole) {
  authorize();
  Request include;
  ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, include.item(kEanA, 1)), 0);
  Answer closing;
  closing.coupon = "UM@DOIS";
  fake->script({closing});
  Request out;
  ASSERT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()), 0);
  work.write("CONVEP.TMP", std::string("VELHO\0", 6));
  {
    kx::testing::FileFaults faults;
    // The save fails part way, yet the old copy must survive intact with no second file beside it.
    // The lines returned are ignored, as only the saving matters here.
    faults.failWrites(1, 3);
    couponLines();
  }
  EXPECT_EQ(work.read("CONVEP.TMP"), std::string("VELHO\0", 6));
  EXPECT_EQ(work.names().size(), 1u);
  EXPECT_EQ(couponLines(0x10000), (std::vector<std::string>{"UM", "DOIS"}));
  // No saved copy at all: a reprint has nothing to show.
  std::remove(work.nativePath("CONVEP.TMP").c_str());
  EXPECT_TRUE(couponLines(0x10000).empty());
}

// With EPGerarTrace the exchange is traced under "convdata"; without it
// only the error text's line is, and that one always.
TEST_F(EPharmaTest, TheExchangeIsTracedOnlyWhenAskedButTheErrorLineAlways) {
  ePharmaOn("EPGerarTrace=1\r\n");
  // The log folder is shared by all tests of the run, so only lines added after this count belong
  // to the exchange. It is taken after the reload, and taken again after the next one.
  std::size_t before = allTraceLines().size();
  fake->script({authorization()});
  Request r("1234", 12, 345678);
  ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
  std::vector<std::string> lines = since(allTraceLines(), before);
  EXPECT_TRUE(inOrder(
      lines, {"EnviaSolicitacao (bCancela = FALSE)", "[0002040000000012341]", std::string(40, '-'),
              "Recebeu Resposta", "-------- Fechou Resposta ----------", "Leitura de Itens ON-LINE",
              "<" + authorization().items[0] + ">"}))
      << ::testing::PrintToString(lines);
  for (const std::string& line : lines) EXPECT_NE(line.find("convdata"), std::string::npos) << line;

  ePharmaOn();
  before = allTraceLines().size();
  const std::size_t errorsBefore = allErrorLines().size();
  Answer refused = authorization();
  refused.ok = false;
  refused.message = "CARTAO INVALIDO";
  fake->script({refused});
  Request again("99");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, again), -1);
  EXPECT_EQ(lastError(), "CARTAO INVALIDO");
  lines = since(allTraceLines(), before);
  // The reload without EPGerarTrace leaves just the error line, with Seq=2 because the module is
  // fresh. It goes to the trace log; the error log does not grow.
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("ERRO: Seq=2, Funcao = 4, Msg = CARTAO INVALIDO"), std::string::npos)
      << lines[0];
  EXPECT_EQ(allErrorLines().size(), errorsBefore);
}

}  // namespace
}  // namespace kx::data
