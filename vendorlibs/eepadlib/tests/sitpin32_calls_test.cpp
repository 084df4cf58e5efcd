// sitpin32 over the stand-in pad library: codes, the card read, the PIN and
// string captures, confirmations and messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx/eepadlib/scramble.h"
#include "kx/platform/os.h"
#include "sitpin32_fixture.h"

namespace eepad_test {
namespace {

void setFill(PpwFill* fill, const std::string& bytes, bool terminated = true) {
  *fill = PpwFill{};
  std::memcpy(fill->bytes, bytes.data(), bytes.size());
  fill->length = static_cast<std::uint32_t>(bytes.size());
  fill->terminated = terminated;
}

// Each test gets a new fixture object and so loads the library again. A fatal failure in SetUp
// keeps the test body from running, so the tests can use pad without checking it.
class Sitpin32Test : public ::testing::Test {
 protected:
  Sitpin32 lib;
  PpwStandinState* pad = nullptr;
  void SetUp() override {
    ASSERT_TRUE(lib.loaded());
    pad = lib.pad();
    ASSERT_NE(pad, nullptr);
    // Binding happens at the first call; the stand-in's state starts after it.
    ASSERT_EQ(lib.ret("SESolicitaTrilha1_2"), "00");
  }
};

// The open result is used because it is the first thing a message call can fail on. For example
// -305 becomes 305 and then "05", while 200 and -100 become "98" instead of a false "00".
TEST_F(Sitpin32Test, PadResultsBecomeTwoDigitCodes) {
  struct Case {
    std::int16_t result;
    const char* code;
  } cases[] = {{0, "00"},    {-4, "09"}, {-13, "13"}, {200, "98"}, {-305, "05"},
               {-100, "98"}, {37, "37"}, {-44, "44"}, {150, "50"}, {-1, "01"}};
  for (const Case& c : cases) {
    pad->script.result[kPpOpen] = c.result;
    EXPECT_EQ(lib.text("SEMsgPadrao", "X"), c.code) << c.result;
  }
}

TEST_F(Sitpin32Test, MessageOpensShowsAndClosesButNotAfterAFailure) {
  EXPECT_EQ(lib.text("SEMsgPadrao", "BOM DIA"), "00");
  EXPECT_STREQ(pad->seen.displayed, "BOM DIA");
  EXPECT_EQ(pad->seen.count[kPpClose], 1u);
  pad->script.result[kPpDisplay] = -12;
  EXPECT_EQ(lib.text("SEMsgPadrao", "X"), "12");
  // The count is still 1 from the first message: a failed display returns without closing.
  EXPECT_EQ(pad->seen.count[kPpClose], 1u);
}

TEST_F(Sitpin32Test, MagneticCardReadHandsBothTracksAndTheRecordAsSpecified) {
  ASSERT_EQ(lib.text("SESolicitaTrilhas", "2"), "00");
  std::string t1, t2;
  ASSERT_EQ(lib.tracks(&t1, &t2), "00");
  EXPECT_EQ(t2, "4111111111111111=30121010000000000000");
  // This is the track as the pad gave it, unlike a chip read, where track 1 is put together from
  // other outputs.
  EXPECT_EQ(t1, "B4111111111111111^CLIENTE/TESTE^30121010000000000000");
  EXPECT_EQ(pad->seen.cardLength, 41);
  EXPECT_EQ(pad->seen.cardReserved1, 0);
  EXPECT_EQ(pad->seen.trackMode, 2);
  EXPECT_STREQ(pad->seen.filler, "00000000");
  EXPECT_EQ(pad->seen.cardReserved2, 0u);
  EXPECT_TRUE(pad->seen.cardPump);
  EXPECT_STREQ(pad->seen.removeText, "    Obrigado");
  // A good read removes the card with kind 1; the failed reads further down use kind 5.
  EXPECT_EQ(pad->seen.removeKind, 1);
  EXPECT_EQ(pad->seen.count[kPpClose], 1u);
}

TEST_F(Sitpin32Test, TrackModeFollowsTheModeText) {
  struct Case {
    const char* text;
    std::uint16_t mode;
  } cases[] = {{"1", 1}, {"2x", 2}, {"3", 0}, {"", 0}};
  // "2x" shows that only the first character is looked at, and "3" and the empty text that
  // anything unknown falls back to 0.
  for (const Case& c : cases) {
    ASSERT_EQ(lib.text("SESolicitaTrilhas", c.text), "00");
    lib.tracks(nullptr, nullptr);
    EXPECT_EQ(pad->seen.trackMode, c.mode) << c.text;
  }
}

// The shown text and the code are chosen separately from the same result: -105 and -158 share a
// text but answer "05" and "58", and -7 shows its signed number while the code drops the sign.
TEST_F(Sitpin32Test, FailedReadsShowTheirTextAndAnswerTheirCode) {
  struct Case {
    std::int16_t result;
    const char* shown;
    const char* code;
  } cases[] = {{-4, "    OPERACAO    \r   CANCELADA", "09"},
               {-44, "CARTAO VENCIDO", "44"},
               {-105, "     CARTAO     \r   NAO ACEITO", "05"},
               {-158, "     CARTAO     \r   NAO ACEITO", "58"},
               {-7, "  ERRO (-7)  \r TENTE DE NOVO", "07"}};
  for (const Case& c : cases) {
    pad->script.result[kPpGetCard] = c.result;
    std::string t1 = "x", t2 = "x";
    EXPECT_EQ(lib.tracks(&t1, &t2), c.code);
    EXPECT_STREQ(pad->seen.removeText, c.shown);
    EXPECT_EQ(pad->seen.removeKind, 5);
  }
}

// The pad call itself succeeds here, yet an empty track 2 turns the answer into "98". The 7 in
// number38 replaces the usual thank-you text, so the removal text does not depend on the answer.
TEST_F(Sitpin32Test, ReadWithoutTrack2AnswersNoTrackAndTheBannerFollowsTheOutput) {
  setFill(&pad->script.track2, "");
  pad->script.number38 = 7;
  EXPECT_EQ(lib.tracks(nullptr, nullptr), "98");
  EXPECT_STREQ(pad->seen.removeText, "***VISANET***");
}

TEST_F(Sitpin32Test, ChipReadBuildsTrack1FromTheOutputs) {
  pad->script.cardKind = 3;
  pad->script.number36 = 12;
  pad->script.number38 = 345;
  pad->script.number40 = 6;
  setFill(&pad->script.bufferC, "CCC");
  setFill(&pad->script.bufferD, "DD");
  std::string t1, t2;
  ASSERT_EQ(lib.tracks(&t1, &t2), "00");
  // The literal is split after \x04 because a hex escape takes in every hex digit that follows,
  // and the two letters E would become part of it. The kind, 00003, comes last of the four numbers
  // although it is scripted first.
  EXPECT_EQ(t1,
            "^DD^\x04"
            "EE:00012;00345;006;00003;CCC");
}

TEST_F(Sitpin32Test, FullUnterminatedBuffersAreReadWithinTheirSizes) {
  // Every buffer filled to its last byte without a terminator.
  pad->script.cardKind = 2;
  setFill(&pad->script.track2, std::string(41, '2'), false);
  setFill(&pad->script.bufferC, std::string(20, 'C'), false);
  setFill(&pad->script.bufferD, std::string(31, 'D'), false);
  std::string t1, t2;
  ASSERT_EQ(lib.tracks(&t1, &t2), "00");
  EXPECT_EQ(t2, std::string(41, '2'));
  // Read within their sizes, C and D give the longest track 1 there is,
  // which still fits buffer A.
  EXPECT_EQ(t1.size(), 33u + 4 + 22 + 20);
  // The C's start at 33 + 4 + 22 = 59; a read past the end of buffer D would push them further
  // along.
  EXPECT_EQ(t1.substr(59), std::string(20, 'C'));
  EXPECT_EQ(t1.substr(0, 33), "^" + std::string(31, 'D') + "^");

  // Kind 0 takes track 1 straight from its own buffer, which holds 81 characters when full.
  pad->script.cardKind = 0;
  setFill(&pad->script.track1, std::string(81, '1'), false);
  ASSERT_EQ(lib.tracks(&t1, &t2), "00");
  EXPECT_EQ(t1, std::string(81, '1'));
}

// The 20-character key field is read in three parts: "01" selects key type 9, the next 16
// characters are the working key, and "XY" is kept for the end of the output. The card number
// loses its leading semicolon and everything from the equals sign on.
TEST_F(Sitpin32Test, PinRequestPassesTheStoredFieldsAndTheOutputTakesTheKeyTail) {
  ASSERT_EQ(lib.request(";4111111111111111=3012101", "SENHA:", "011234567890ABCDEFXY"), "00");
  std::string out;
  ASSERT_EQ(lib.out("SEObtemSenha", &out), "00");
  EXPECT_STREQ(pad->seen.cardNumber, "4111111111111111");
  EXPECT_STREQ(pad->seen.prompt, "SENHA:");
  EXPECT_STREQ(pad->seen.workingKey, "1234567890ABCDEF");
  EXPECT_EQ(pad->seen.keyType, 9);
  EXPECT_EQ(pad->seen.pinLength, 30);
  EXPECT_EQ(pad->seen.pinReserved1, 0);
  EXPECT_EQ(pad->seen.pinReserved2, 0u);
  EXPECT_TRUE(pad->seen.pinPump);
  // The leading 18 counts what follows it: the 16-character PIN block and the two characters of
  // the key tail.
  EXPECT_EQ(out, "180123456789ABCDEFXY");
  EXPECT_EQ(pad->seen.count[kPpClose], 1u);
}

// The first two characters of the key field decide: 02, 03 and 50 select a key type for a PIN
// capture, and the other values here fall back to a string capture.
TEST_F(Sitpin32Test, KeyFieldChoosesKeyTypeOrAStringCapture) {
  struct Case {
    const char* key;
    int keyType;  // 0: a string capture
  } cases[] = {{"0200", 8}, {"0300", 7}, {"5000", 3}, {"10", 0}, {"", 0}, {"04", 0}};
  for (const Case& c : cases) {
    const std::uint32_t pins = pad->seen.count[kPpGetPIN];
    ASSERT_EQ(lib.request("1234", "", c.key), "00");
    std::string out;
    ASSERT_EQ(lib.out("SEObtemSenha", &out), "00");
    if (c.keyType == 0) {
      // An unchanged PIN count proves that the text came from the string call.
      EXPECT_EQ(pad->seen.count[kPpGetPIN], pins) << c.key;
      // The typed "1234" comes back behind its own two-digit length, with no key tail.
      EXPECT_EQ(out, "041234") << c.key;
      // The empty display text of the request is replaced by this default prompt.
      EXPECT_STREQ(pad->seen.stringPrompt, "Digite a senha");
      EXPECT_EQ(pad->seen.stringArgs[0], 8);
      EXPECT_EQ(pad->seen.stringArgs[1], 0);
      EXPECT_EQ(pad->seen.stringArgs[2], 1);
    } else {
      EXPECT_EQ(pad->seen.keyType, c.keyType) << c.key;
    }
  }
}

// Each text is longer than its field. The display is cut to 33, the card text to 41 and then to 19
// for the card number, and the key field to 20, which leaves 16 K's for the working key after
// "01".
TEST_F(Sitpin32Test, StoredTextsKeepTheirLengthsAndAreAlwaysTerminated) {
  const std::string display(40, 'M');
  const std::string card = "4" + std::string(50, '5');
  const std::string key = "01" + std::string(30, 'K');
  ASSERT_EQ(lib.request(card.c_str(), display.c_str(), key.c_str()), "00");
  std::string out;
  ASSERT_EQ(lib.out("SEObtemSenha", &out), "00");
  EXPECT_EQ(std::string(pad->seen.prompt), std::string(33, 'M'));
  EXPECT_EQ(std::string(pad->seen.cardNumber), card.substr(0, 19));
  EXPECT_EQ(std::string(pad->seen.workingKey), std::string(16, 'K'));
  // A confirmation text of 33 characters reaches the pad whole and ended.
  const std::string conf(33, 'C');
  ASSERT_EQ(lib.text("SESolicitaConf", conf.c_str()), "00");
  ASSERT_EQ(lib.ret("SEObtemConf"), "00");
  EXPECT_EQ(std::string(pad->seen.displayed), conf);
}

TEST_F(Sitpin32Test, TypedTextIsReadWithinItsBuffer) {
  // All 32 bytes are used and no null ends them, so a length of 32 in the output shows that
  // reading stopped at the buffer's end.
  setFill(&pad->script.typed, std::string(32, '7'), false);
  ASSERT_EQ(lib.request("1", "", "99"), "00");
  std::string out;
  ASSERT_EQ(lib.out("SEObtemSenha", &out), "00");
  EXPECT_EQ(out, "32" + std::string(32, '7'));
}

// Unlike a failed display, a failed PIN capture still closes the pad.
TEST_F(Sitpin32Test, FailedCaptureAnswersItsCodeAndStillCloses) {
  pad->script.result[kPpGetPIN] = -4;
  ASSERT_EQ(lib.request("1", "", "01"), "00");
  std::string out;
  EXPECT_EQ(lib.out("SEObtemSenha", &out), "09");
  // The fixture's buffer starts out empty, and the library copies nothing into it unless the code
  // is "00".
  EXPECT_EQ(out, "");
  EXPECT_EQ(pad->seen.count[kPpClose], 1u);
}

// Writes the high half of each byte first, in capitals, so 8 bytes give the 16 characters that the
// card number and working key are compared with.
std::string hexOf(const std::uint8_t* bytes, std::size_t count) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

TEST_F(Sitpin32Test, ProprietaryBlockGivesTheCardTextAndKeyField) {
  std::uint8_t bytes[20];
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<std::uint8_t>(0x11 * (i % 9) + i);
  bytes[4] = 0x41;  // the card text begins with a digit
  std::uint8_t scrambled[20];
  std::memcpy(scrambled, bytes, 20);
  // Scrambling works in place, so it is done on a copy; the plain bytes stay available for the
  // expected values.
  kx::eepad::scrambleBlock(scrambled, 20);
  ASSERT_EQ(lib.block(hexOf(scrambled, 20).c_str(), "BLOCO"), "00");
  std::string out;
  ASSERT_EQ(lib.out("SEObtemSenha", &out), "00");
  // Key type 3 is the one a dedicated request gets from a key field that starts with 50.
  EXPECT_EQ(pad->seen.keyType, 3);
  // Bytes 4 to 11 of the plain block are the card text and bytes 12 to 19 the working key, each
  // passed on as hex text.
  EXPECT_EQ(std::string(pad->seen.cardNumber), hexOf(bytes + 4, 8));
  EXPECT_EQ(std::string(pad->seen.workingKey), hexOf(bytes + 12, 8));
  EXPECT_STREQ(pad->seen.prompt, "BLOCO");
}

// Covers a block that is too short, an empty one, one without hex digits and one with an odd
// number of digits.
TEST_F(Sitpin32Test, ShortOrBadBlockIsReadOnlyToItsEndAndKeepsThePinPath) {
  for (const char* block : {"12", "", "ZZ!!", "123"}) {
    // A text just as long as it says, in storage of its own.
    const std::string text(block);
    // The exact-size allocation puts any read past the terminator outside the block, where a
    // memory checker can report it.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    const std::uint32_t pins = pad->seen.count[kPpGetPIN];
    ASSERT_EQ(lib.block(copy.get(), ""), "00");
    std::string out;
    ASSERT_EQ(lib.out("SEObtemSenha", &out), "00") << block;
    EXPECT_EQ(pad->seen.count[kPpGetPIN], pins + 1) << block;
  }
}

TEST_F(Sitpin32Test, ProprietaryCaptureCopiesOnlyWhatTheCaptureGave) {
  setFill(&pad->script.pinBlock, "ABC");
  ASSERT_EQ(lib.request("1", "", "01"), "00");
  std::string out;
  ASSERT_EQ(lib.out("SEObtemSenhaProprietaria", &out), "00");
  // The capture is "03ABC"; dropping the two length digits leaves three characters, and the copy
  // must not run on to 16.
  EXPECT_EQ(out, "ABC");
  setFill(&pad->script.pinBlock, "0123456789ABCDEF");
  ASSERT_EQ(lib.request("1", "", "01xxxxxxxxxxxxxxxxYZ"), "00");
  ASSERT_EQ(lib.out("SEObtemSenhaProprietaria", &out), "00");
  // The key tail YZ ends the full capture but lies beyond the 16 characters that are copied.
  EXPECT_EQ(out, "0123456789ABCDEF");
}

TEST_F(Sitpin32Test, ConfirmationWaitsThroughOtherKeys) {
  pad->script.keys[0] = 5;
  pad->script.keys[1] = 3;
  pad->script.keyCount = 2;
  // Exported only under its decorated name on Windows.
  const char* conf2 =
      kx::platform::kIsWindows ? "_SESolicitaConf2Linhas@8" : "SESolicitaConf2Linhas";
  ASSERT_NE(lib.proc<void*>(conf2), nullptr);
  ASSERT_EQ(lib.text(conf2, "CONFIRMA?"), "00");
  EXPECT_EQ(lib.ret("SEObtemConf"), "00");
  // The scripted keys 5 and 3 do not end the wait; the third call, after they are used up, returns
  // the 0 that does.
  EXPECT_EQ(pad->seen.count[kPpWaitKey], 3u);
  EXPECT_EQ(pad->seen.waitTimeout, -1);
  EXPECT_STREQ(pad->seen.displayed, "CONFIRMA?");
  struct Case {
    std::int16_t key;
    const char* code;
  } cases[] = {{-4, "09"}, {-13, "13"}, {-200, "98"}};
  // A negative key result ends the wait and becomes the code by the usual rules, so -200 gives
  // "98". The confirmation is not requested again, since its stored text remains in place.
  for (const Case& c : cases) {
    pad->script.result[kPpWaitKey] = c.key;
    EXPECT_EQ(lib.ret("SEObtemConf"), c.code);
  }
  pad->script.result[kPpDisplay] = -2;
  const std::uint32_t closes = pad->seen.count[kPpClose];
  EXPECT_EQ(lib.ret("SEObtemConf"), "02");
  // As with a message, a display failure returns before the close.
  EXPECT_EQ(pad->seen.count[kPpClose], closes);
}

TEST_F(Sitpin32Test, ConfigurationCallsOnlyTellTheBinding) {
  char code[3] = "##";
  lib.proc<Config2Proc>("SEConfigDedicado")(1, 2, code);
  EXPECT_EQ(std::string(code, 2), "00");
  lib.proc<Config3Proc>("SEFullConfigDedicado")(1, 2, 3, code);
  EXPECT_EQ(std::string(code, 2), "00");
  // Neither binding nor the configuration calls open the pad.
  EXPECT_EQ(pad->seen.count[kPpOpen], 0u);
}

}  // namespace
}  // namespace eepad_test
