// A payment through securepad -> sitpin32.dll -> the stand-in pad library:
// card read, PIN request and capture, confirmation, message, a cancel at the
// pad, an abort from a message handler; and no file keeps card data.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kx/eepadlib/scramble.h"
#include "kx/platform/messages.h"
#include "kx/platform/os.h"
#include "kx/testing/posix_only.h"
#include "securepad_fixture.h"

namespace securepad_test {
namespace {

// Runs the driver over the real sitpin32.dll and a scripted pad library, then checks both what the
// caller gets back and what reached the pad. SetUp opens the driver and fills the script with one
// card, one PIN block and one typed text. The tests change single results in pad->script, send
// messages directly or through readCard, requestPin and capture, and look at pad->seen. A PIN
// takes two sends of DrvPINPAD_Senha, the request first and the capture second. The last test
// searches the files left behind once the driver is gone.
void setFill(PpwFill* fill, const std::string& text) {
  *fill = PpwFill{};
  std::memcpy(fill->bytes, text.data(), text.size());
  fill->length = static_cast<std::uint32_t>(text.size());
  fill->terminated = true;
}

// The same digits stand before the '=' of kTrack2, so the card number that reaches the pad can be
// checked against this one.
constexpr const char* kCard = "5555666677778884";
constexpr const char* kTrack2 = "5555666677778884=29081010000000000000";
constexpr const char* kTrack1 = "B5555666677778884^COMPRADOR/FULANO^2908101";
constexpr const char* kPinBlock = "9F8E7D6C5B4A3928";
constexpr const char* kWorkingKey = "A1B2C3D4E5F60718";
constexpr const char* kTyped = "864213";

class PaymentTest : public PadTest {
 protected:
  void SetUp() override {
    start({.sitpin = ""});
    ASSERT_EQ(send(DrvPINPAD_Abre), 0);
    pad = ppw();
    ASSERT_NE(pad, nullptr);
    setFill(&pad->script.track1, kTrack1);
    setFill(&pad->script.track2, kTrack2);
    setFill(&pad->script.pinBlock, kPinBlock);
    setFill(&pad->script.typed, kTyped);
  }
  // Collects a read through an out parameter for the result. The buffer starts zeroed, so a call
  // that writes nothing gives an empty string.
  std::string readCard(std::int32_t* result) {
    char buffer[300] = {};
    *result = send(DrvPINPAD_Trilhas, param(buffer));
    return buffer;
  }
  // Fills the three texts and leaves Saida null; capture does the reverse with the same message.
  // The record only borrows the pointers, so they have to outlive the send.
  std::int32_t requestPin(const std::string& tracks, const char* key, const char* message) {
    PINPAD_SENHA record{};
    record.Texto = tracks.c_str();
    record.Mensagem = message;
    record.Chave = key;
    return send(DrvPINPAD_Senha, param(&record));
  }
  std::int32_t capture(std::string* data) {
    char saida[128] = {};
    PINPAD_SENHA record{};
    record.Saida = saida;
    const std::int32_t r = send(DrvPINPAD_Senha, param(&record));
    *data = std::string(saida, static_cast<std::size_t>(record.Tamanho > 0 ? record.Tamanho : 0));
    return r;
  }

  PpwStandinState* pad = nullptr;
};

TEST_F(PaymentTest, CardReadPinCaptureConfirmationAndMessage) {
  EXPECT_EQ(send(DrvPINPAD_Mensagem, param("PASSE O CARTAO")), 0);
  EXPECT_STREQ(pad->seen.displayed, "PASSE O CARTAO");
  EXPECT_EQ(send(DrvPINPAD_ModoTrilhas, 2), 0);
  // A null buffer starts the read, and readCard then collects it. The track mode is set before
  // this because the request carries it.
  EXPECT_EQ(send(DrvPINPAD_Trilhas, 0), 0);
  std::int32_t r = 0;
  const std::string tracks = readCard(&r);
  ASSERT_EQ(r, 0);
  // Track 2 comes first, then the byte 4, then track 1; requestPin gets this joined text
  // unchanged.
  EXPECT_EQ(tracks, std::string(kTrack2) + '\x04' + kTrack1);
  EXPECT_EQ(pad->seen.trackMode, 2);

  // The key text has 2 + 16 + 2 = 20 characters. The pad sees the middle 16 as the working key and
  // 9 as the key type, and the captured block ends in the same "Z9".
  const std::string key = std::string("01") + kWorkingKey + "Z9";
  ASSERT_EQ(requestPin(tracks, key.c_str(), "SENHA:"), 0);
  std::string pin;
  ASSERT_EQ(capture(&pin), 0);
  EXPECT_STREQ(pad->seen.cardNumber, kCard);
  EXPECT_STREQ(pad->seen.workingKey, kWorkingKey);
  EXPECT_EQ(pad->seen.keyType, 9);
  EXPECT_STREQ(pad->seen.prompt, "SENHA:");
  EXPECT_EQ(pin, std::string(kPinBlock) + "Z9");

  // With "10" and no working key the capture returns the typed text instead of a PIN block, and
  // the null message is replaced by a default prompt.
  ASSERT_EQ(requestPin(tracks, "10", nullptr), 0);
  std::string typed;
  ASSERT_EQ(capture(&typed), 0);
  EXPECT_EQ(typed, kTyped);
  EXPECT_STREQ(pad->seen.stringPrompt, "Digite a senha");

  ASSERT_EQ(send(DrvPINPAD_Confirma, param("VALOR 10,00 OK?")), 0);
  // The text only shows the question; the null send below waits for the answer, so the key has to
  // be scripted before it.
  pad->script.keys[0] = 3;
  pad->script.keyCount = 1;
  EXPECT_EQ(send(DrvPINPAD_Confirma, 0), 0);
  EXPECT_STREQ(pad->seen.displayed, "VALOR 10,00 OK?");
}

TEST_F(PaymentTest, CancelAtThePadAndCardErrorsMapAsTheFrontEndExpects) {
  // The pad's -4 reaches the caller as -17 with a text but no kept error code, while -13 becomes
  // -18.
  pad->script.result[kPpGetCard] = -4;
  std::int32_t r = 0;
  readCard(&r);
  EXPECT_EQ(r, -17);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(errorText(), "Usuário pressionou a tecla 'CLEAR'");
  pad->script.result[kPpGetCard] = -13;
  readCard(&r);
  EXPECT_EQ(r, -18);
  // Here the pad call itself succeeds, and the empty track 2 alone turns the read into an error.
  pad->script.result[kPpGetCard] = 0;
  setFill(&pad->script.track2, "");
  readCard(&r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(errorText(), "Erro na Tarja Magnética");
  pad->script.result[kPpWaitKey] = -4;
  EXPECT_EQ(send(DrvPINPAD_Confirma, 0), -17);
}

// The dispatcher is a plain function pointer and can't carry a host, so each test stores its own
// here before it posts the message.
kx::testing::ModuleHost* target = nullptr;
void fechaOnDispatch(const kx::platform::Message&) { target->send(DrvPINPAD_Fecha); }
void closeOnDispatch(const kx::platform::Message&) { target->close(); }

TEST_F(PaymentTest, FechaFromAMessageHandlerAbortsTheWaitingCapture) {
  KX_SKIP_ON_WINDOWS("a thread message reaches no handler on Windows without a window");
  // The pad library pumps messages twice during the wait, which gives the handler a chance to run
  // inside the capture.
  pad->script.pumpCalls = 2;
  target = host.get();
  const auto previous = kx::platform::setMessageDispatcher(&fechaOnDispatch);
  // The message stays queued until something pumps; the request still answers 0, and it is the
  // capture that ends with -17.
  kx::platform::postMessage(nullptr, kx::platform::kWmUser + 1, 0, 0);
  ASSERT_EQ(requestPin(kTrack2, "01", ""), 0);
  std::string pin;
  EXPECT_EQ(capture(&pin), -17);
  // The pad learns of the abort through the pump's answer, so exactly one nonzero answer is
  // expected.
  EXPECT_EQ(pad->seen.pumpAnswersNonzero, 1u);
  // The dispatcher outlives the test object, so the former one is put back for the tests that
  // follow.
  kx::platform::setMessageDispatcher(previous);
}

TEST_F(PaymentTest, CloseFromAMessageHandlerDuringTheWaitFreesAfterTheCall) {
  KX_SKIP_ON_WINDOWS("a thread message reaches no handler on Windows without a window");
  pad->script.pumpCalls = 1;
  target = host.get();
  const auto previous = kx::platform::setMessageDispatcher(&closeOnDispatch);
  kx::platform::postMessage(nullptr, kx::platform::kWmUser + 1, 0, 0);
  // Starts at 1 so that the 0 expected below must come from the call. Unlike Fecha, which aborts a
  // wait, closing the driver lets the running read finish.
  std::int32_t r = 1;
  readCard(&r);
  EXPECT_EQ(r, 0);
  kx::platform::setMessageDispatcher(previous);
  EXPECT_EQ(send(DrvPINPAD_Mensagem, param("X")), -1);
}

// Every file below `root`, as bytes and, for the logs, decoded.
void collect(const std::filesystem::path& root,
             std::vector<std::pair<std::string, std::string>>* out) {
  // The directory iterator would throw on a missing folder.
  if (!std::filesystem::exists(root)) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".dll") || name.ends_with(".d32")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out->push_back({entry.path().string(), bytes.str()});
    // A raw search can't find a number in an encoded log, so a file that decodes is added a second
    // time as plain text.
    const auto log = kx::testing::decodeLog(bytes.str());
    if (log.ok()) {
      std::string text;
      for (const auto& line : log.lines) text += line + "\n";
      out->push_back({entry.path().string() + " (decoded)", text});
    }
    if (name == "SC5000.txt") {
      out->push_back(
          {entry.path().string() + " (unscrambled)", kx::eepad::unscrambleLogLine(bytes.str())});
    }
  }
}

TEST_F(PaymentTest, NoLogTraceOrFileKeepsCardData) {
  // A whole payment, with failures on the way so that errors are logged.
  send(DrvPINPAD_Mensagem, param("PASSE O CARTAO"));
  std::int32_t r = 0;
  // Only the first read fails; the result is set back so that the next one delivers the tracks
  // needed for the PIN request.
  pad->script.result[kPpGetCard] = -44;
  readCard(&r);
  pad->script.result[kPpGetCard] = 0;
  const std::string tracks = readCard(&r);
  ASSERT_EQ(r, 0);
  const std::string key = std::string("01") + kWorkingKey + "Z9";
  requestPin(tracks, key.c_str(), "SENHA:");
  std::string data;
  pad->script.result[kPpGetPIN] = -37;
  capture(&data);
  pad->script.result[kPpGetPIN] = 0;
  // The capture is repeated after the failure without a new request.
  ASSERT_EQ(capture(&data), 0);
  requestPin(tracks, "10", nullptr);
  ASSERT_EQ(capture(&data), 0);
  send(DrvPINPAD_Confirma, param("OK?"));
  send(DrvPINPAD_Confirma, 0);
  // The driver is finished and unloaded before the search, so whatever it writes while closing is
  // searched too.
  host->finish();
  host.reset();

  std::vector<std::pair<std::string, std::string>> files;
  collect(checkout->folder(), &files);
  collect(windowsFolder().native(), &files);
  collect(drive().native(), &files);
  bool sawCallLog = false;
  for (const auto& [name, text] : files) {
    // Without this check the test would also pass if no call log had been found at all.
    sawCallLog = sawCallLog || name.find("SC5000.txt") != std::string::npos;
    // The name and the digits after the '=' are searched on their own, to catch a track that was
    // logged only in part.
    for (const char* secret : {kCard, kTrack1, kTrack2, kPinBlock, kWorkingKey, kTyped, "COMPRADOR",
                               "29081010000000000000"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << name << " holds " << secret;
    }
  }
  EXPECT_TRUE(sawCallLog || kx::platform::kIsWindows);
}

}  // namespace
}  // namespace securepad_test
