// Pharmacy-benefit sales through VidaLink's exchange folders: a local folder
// and a store-server location, with the VidaLink stand-in serving them.
#include "convdata_fixture.h"
#include "kx/storeaccess/store.h"
#include "kx/testing/store_server.h"

namespace kx::data {
namespace {

using kx::testing::vidaLinkItem;
using Fault = kx::testing::PbmScriptAnswer::Fault;
using Answer = kx::testing::PbmScriptAnswer;

constexpr const char* kEanA = "7891000100103";
constexpr const char* kEanB = "7896004000015";

// A plain answer is enough for the activation request, which goes out before an authorization.
// Scripts for an authorization therefore begin with it.
Answer activation() { return Answer{}; }

// Two units of A and one of B are authorized, exactly what sell() buys. The authorization number
// comes back inside the closing request.
Answer authorization() {
  Answer a;
  a.authorization = "000000777888";
  a.items = {vidaLinkItem(kEanA, 2, {1500, 1200, 0, 100, 200, 300}),
             vidaLinkItem(kEanB, 1, {5000, 4500, 0, 0, 0, 0})};
  return a;
}

class VidaLinkTest : public ConvDataTest {
 protected:
  void SetUp() override {
    vl.makeFolder("pdv-07");
    vl.makeFolder("pdv-07/envio");
    vl.makeFolder("pdv-07/resposta");
    useFolder(vl.windows());
  }

  void useFolder(const std::string& folder) {
    settings("UsaVidaLink=1\r\nUsaEPharma=0\r\nVLDirIO=" + folder + "\r\n");
    fake.reset();
    vlFake = kx::testing::makeVidaLinkFake(vl.windows(), 7);
    host->moduleHost().onIdle([this] {
      if (vlFake) vlFake->serve();
      if (onIdle) onIdle();
    });
    Guarded block("REGNUMEROPDV", sizeof(REGNUMEROPDV), 0);
    block.as<REGNUMEROPDV>();
    REGNUMEROPDV number{0, 7};
    std::memcpy(block.data(), &number, sizeof number);
    EXPECT_EQ(host->send(DrvCONVENIO_NumeroPDV, reinterpret_cast<DRVPARAM>(block.data())), 0);
  }

  // A sale from authorization to coupon; the requests the process took.
  void sell() {
    vlFake->script({activation(), authorization()});
    Request r("4321", 15, 123456);
    ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
    Request item;
    ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, item.item(kEanA, 2)), 0);
    ASSERT_EQ(pbm(DrvCONVENIO_PBMIncluiItem, item.item(kEanB, 1)), 0);
    double total = 0;
    host->send(DrvCONVENIO_PBMTotal, reinterpret_cast<DRVPARAM>(&total));
    // For A that is 100 + 200 + 300 = 600 hundredths, times 2 units, or 12.00.
    EXPECT_DOUBLE_EQ(total, 12.0);  // values 4 to 6 of A, twice; B adds nothing
    ASSERT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, item.item(kEanA, 0)), -1);  // all sold

    Answer closing;
    // The leading zeros are dropped on the way out, so the front-end gets 999000.
    closing.authorization = "000000999000";
    closing.coupon = "VIDALINK@LINHA 2";
    vlFake->script({closing});
    Request out;
    ASSERT_EQ(host->send(DrvCONVENIO_PBMFinaliza, 0, out.param()), 0) << lastError();
    EXPECT_EQ(out.out(), "999000");
    EXPECT_EQ(couponLines(), (std::vector<std::string>{"VIDALINK", "LINHA 2"}));
    // Each @ becomes a NUL and the last line gets one as well: 8 + 1 + 7 + 1 = 17 bytes. The
    // length is given because the text would otherwise end at its first NUL.
    EXPECT_EQ(work.read("CONVVL.TMP"), std::string("VIDALINK\0LINHA 2\0", 17));

    const std::vector<std::string>& requests = vlFake->requests();
    // Activation, authorization and closing make three requests; adding and querying items sends
    // none. The checks skip the first 4 characters, which hold the sequence.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].substr(4), "11");
    EXPECT_EQ(requests[1].substr(4), "12000000004321\r\n");
    // After function 13 come 0015 and 123456 from the Request above and the 12-digit
    // authorization, then one line per item with its code and a two-digit quantity.
    EXPECT_EQ(requests[2].substr(4),
              "130015123456000000777888\r\n" + std::string(kEanA) + "02\r\n" + kEanB + "01\r\n");
  }

  kx::testing::TempFolder vl;
  std::unique_ptr<kx::testing::EPharmaFake> vlFake;
};

TEST_F(VidaLinkTest, ASaleThroughALocalFolder) {
  sell();
  // Sequences start at 2 and every request takes the next.
  EXPECT_EQ(vlFake->requests()[0], "000211");
  EXPECT_EQ(vlFake->requests()[2].substr(0, 4), "0004");
  // Each answer stays until the next request removes it.
  EXPECT_TRUE(vl.exists("pdv-07/resposta/x.txt"));
  EXPECT_FALSE(vl.exists("pdv-07/envio/x.txt"));
}

TEST_F(VidaLinkTest, FaultsEndInTheProtocolsMessage) {
  struct Case {
    const char* name;
    Answer answer;
    const char* message;
  };
  Answer silent;
  silent.fault = Fault::kSilence;
  // The answer is a good authorization in all but its sequence, so nothing else can be the cause
  // of the refusal.
  Answer wrong = authorization();
  wrong.fault = Fault::kWrongSequence;
  Answer shortLine;
  shortLine.fault = Fault::kShortFirstLine;
  Answer refused = authorization();
  refused.ok = false;
  refused.message = "CARTAO BLOQUEADO";
  const Case cases[] = {{"silent", silent, "Timeout na resposta do servidor"},
                        {"wrong sequence", wrong, "Resposta Inválida"},
                        {"short first line", shortLine, "Resposta Inválida"},
                        {"refused", refused, "CARTAO BLOQUEADO"}};
  for (const Case& c : cases) {
    vlFake = kx::testing::makeVidaLinkFake(vl.windows(), 7);
    vlFake->script({activation(), c.answer});
    Request r("1");
    EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1) << c.name;
    EXPECT_EQ(lastError(), c.message) << c.name;
  }
  // The next request works.
  vlFake = kx::testing::makeVidaLinkFake(vl.windows(), 7);
  sell();
}

TEST_F(VidaLinkTest, AHalfWrittenAnswerIsNeverRead) {
  for (Fault fault : {Fault::kTwoParts, Fault::kTwoPartsClosed}) {
    vlFake = kx::testing::makeVidaLinkFake(vl.windows(), 7);
    Answer a = authorization();
    a.fault = fault;
    vlFake->script({activation(), a});
    Request r("1");
    ASSERT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), 0) << lastError();
    // B is the last item of the answer, so finding it shows that the second part was read too.
    Request query;
    EXPECT_EQ(pbm(DrvCONVENIO_PBMConsultaItem, query.item(kEanB, 0)), 0);
  }
}

TEST_F(VidaLinkTest, AFolderGoneOrAStaleAnswerStopsTheRequest) {
  vl.write("pdv-07/resposta/x.txt", "stale");
  {
    // A stale answer that cannot be deleted blocks new requests.
    const kx::platform::FileHandle held = kx::platform::openFile(
        vl.windowsPath("pdv-07\\resposta\\x.txt").c_str(), kx::platform::kAccessRead,
        kx::platform::kShareRead, kx::platform::Disposition::kOpenExisting);
    // An inactive service answers 0 and leaves its reason in the error text; the -1 of the next
    // test means that there is no client at all.
    EXPECT_EQ(host->send(DrvCONVENIO_PBMAtiva), 0);
    EXPECT_EQ(lastError(), "Módulo VidaLink Inativo");
    kx::platform::closeFile(held);
  }
  std::filesystem::remove_all(vl.nativePath("pdv-07/resposta"));
  Request r("1");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1);
}

// The exchange folders of a checkout must fit their 127 characters: a cut
// path would name another folder.
TEST_F(VidaLinkTest, ExchangeFoldersTooLongMakeNoClient) {
  // The 100 added characters, with the temporary folder before them and the checkout's own folders
  // after, exceed the limit.
  useFolder(vl.windows() + std::string(100, 'd') + "\\");
  Request r("1");
  EXPECT_EQ(host->send(DrvCONVENIO_PBMAtiva), -1);
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1);
  // Even the messages that do nothing need their client.
  EXPECT_EQ(host->send(0x14C), -1);
  EXPECT_EQ(host->send(0x150), -1);
  EXPECT_TRUE(vlFake->requests().empty());
}

// VidaLink's error text line goes to the error log, not the trace.
TEST_F(VidaLinkTest, TheErrorLineGoesToTheErrorLog) {
  // Both logs are counted beforehand, so only lines written by this request are judged.
  const std::size_t traced = allTraceLines().size();
  const std::size_t logged = allErrorLines().size();
  Answer refused = authorization();
  refused.ok = false;
  refused.message = "CARTAO BLOQUEADO";
  vlFake->script({activation(), refused});
  Request r("1");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1);
  EXPECT_EQ(lastError(), "CARTAO BLOQUEADO");
  const std::vector<std::string> errors = since(allErrorLines(), logged);
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  // Activation took sequence 2, so the refused authorization, function 12, is number 3.
  EXPECT_NE(errors[0].find("ERRO: Seq=3, Funcao = 12, Msg = CARTAO BLOQUEADO"), std::string::npos)
      << errors[0];
  EXPECT_EQ(allTraceLines().size(), traced);
}

class VidaLinkStoreTest : public VidaLinkTest {
 protected:
  // vl belongs to the base class, so it exists before the server that publishes it and outlives
  // it.
  VidaLinkStoreTest() : server(vl.native()) {}
  // This replaces the base SetUp instead of calling it. The context must be set and connected
  // before useFolder hands the server's location to the module.
  void SetUp() override {
    vl.makeFolder("pdv-07");
    vl.makeFolder("pdv-07/envio");
    vl.makeFolder("pdv-07/resposta");
    StoreContextInit(&context, 0x1234, 0x56);
    StoreSetContext(&context);
    EXPECT_EQ(StoreConnect(server.url().c_str()), 1);
    storeContext = &context;
    useFolder(server.url() + "\\");
  }
  void TearDown() override {
    // The host goes first, while the store context it was given still exists.
    host.reset();
    StoreContextDestroy(&context);
    StoreSetContext(nullptr);
  }
  kx::testing::StoreServer server;
  KXRFCONTEXT context{};
};

// A sale through the store server; then the server drops while a request
// is copied: nothing half reaches the folder, the sale fails with the
// protocol's text, and the next one works.
TEST_F(VidaLinkStoreTest, ASaleThroughTheStoreServer) { sell(); }

TEST_F(VidaLinkStoreTest, AServerDroppingMidCopyLeavesNoHalfRequest) {
  sell();
  vlFake = kx::testing::makeVidaLinkFake(vl.windows(), 7);
  vlFake->script({activation()});
  // The connection closes while data is being transferred, during the request below.
  server.addFault({kx::testing::StoreFault::kCloseMidData, 0, 0, 1, 3});
  Request r("1");
  EXPECT_EQ(pbm(DrvCONVENIO_PBMAutoriza, r), -1);
  EXPECT_FALSE(lastError().empty());
  server.clearFaults();
  for (const std::string& request : vlFake->requests()) {
    // The first sale used sequences 2 to 4, so a whole activation is number 5 and a whole
    // authorization number 6. Having no request at all also passes.
    EXPECT_TRUE(request == "000511" || request == "000612000000000001\r\n") << request;
  }
  vlFake = kx::testing::makeVidaLinkFake(vl.windows(), 7);
  sell();
}

}  // namespace
}  // namespace kx::data
