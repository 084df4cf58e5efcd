// Binding the pad library, the call log and the abort from a message handler.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "kx/eepadlib/scramble.h"
#include "kx/platform/messages.h"
#include "kx/platform/os.h"
#include "kx/testing/posix_only.h"
#include "sitpin32_fixture.h"

namespace eepad_test {
namespace {

// Makes each call once and expects "50" from those that answer. The null outputs only tell the
// fixture to drop the data; the library still gets real buffers.
void expectUnbound(Sitpin32& lib) {
  EXPECT_EQ(lib.ret("SESolicitaTrilha1_2"), "50");
  EXPECT_EQ(lib.text("SESolicitaTrilhas", "1"), "50");
  EXPECT_EQ(lib.tracks(nullptr, nullptr), "50");
  EXPECT_EQ(lib.request("1", "2", "01"), "50");
  EXPECT_EQ(lib.block("00", ""), "50");
  EXPECT_EQ(lib.out("SEObtemSenha", nullptr), "50");
  EXPECT_EQ(lib.out("SEObtemSenhaProprietaria", nullptr), "50");
  EXPECT_EQ(lib.text("SESolicitaConf", "x"), "50");
  // The decorated name carries the argument size of a 32-bit stdcall function: 8 bytes for two
  // pointers.
  EXPECT_EQ(
      lib.text(kx::platform::kIsWindows ? "_SESolicitaConf2Linhas@8" : "SESolicitaConf2Linhas",
               "x"),
      "50");
  EXPECT_EQ(lib.ret("SEObtemConf"), "50");
  EXPECT_EQ(lib.text("SEMsgPadrao", "x"), "50");
  // Starting from "##" shows the difference between an answer of "50" and a call that wrote
  // nothing.
  char code[3] = "##";
  lib.proc<Config2Proc>("SEConfigDedicado")(0, 0, code);
  EXPECT_EQ(std::string(code, 2), "50");
  lib.proc<Config3Proc>("SEFullConfigDedicado")(0, 0, 0, code);
  EXPECT_EQ(std::string(code, 2), "50");
  lib.finish();  // answers nothing, and does not fail
}

TEST(Sitpin32Binding, WithoutThePadLibraryEveryCallAnswers50) {
  Sitpin32 lib("");
  ASSERT_TRUE(lib.loaded());
  expectUnbound(lib);
}

// Binding is all or nothing: each round takes away a single pad call, and even the calls that
// would not need it must answer "50".
TEST(Sitpin32Binding, APadLibraryMissingAnyCallStaysUnbound) {
  for (const char* call : kPpwCallNames) {
    SCOPED_TRACE(call);
    Sitpin32 lib(std::string("ppw32_no_") + call + "/ppw32.dll");
    ASSERT_TRUE(lib.loaded());
    expectUnbound(lib);
    ASSERT_NE(lib.pad(), nullptr);
    EXPECT_EQ(lib.pad()->seen.count[kPpOpen], 0u);
  }
}

TEST(Sitpin32Binding, EveryCallIsExportedUnderItsPlainName) {
  Sitpin32 lib;
  // SESolicitaConf2Linhas is left out because on Windows it has no plain name.
  for (const char* name :
       {"SESolicitaTrilha1_2", "SESolicitaTrilhas", "SEObtemTrilha1_2", "SESolicitaSenhaDedicado",
        "SESolicitaSenhaProprietaria", "SEObtemSenha", "SEObtemSenhaProprietaria", "SESolicitaConf",
        "SEObtemConf", "SEMsgPadrao", "SEConfigDedicado", "SEFullConfigDedicado", "SEFinalizar"}) {
    EXPECT_NE(lib.proc<void*>(name), nullptr);
  }
}

// Splits the log into lines first and unscrambles each one alone, so it relies on scrambled text
// holding no newline. An empty log gives an empty list.
std::vector<std::string> logLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    // The carriage return belongs to the line ending and must go before unscrambling, or it would
    // be decoded as one more character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(kx::eepad::unscrambleLogLine(line));
  }
  return lines;
}

TEST(Sitpin32Log, EveryPadCallAppendsAScrambledLine) {
  KX_SKIP_ON_WINDOWS("the log is on the current drive, which only POSIX lets a test choose");
  Sitpin32 lib;
  ASSERT_EQ(lib.ret("SESolicitaTrilha1_2"), "00");
  // A failing card removal must show up in the log as -3 while the read still answers "00".
  lib.pad()->script.result[kPpRemoveCard] = -3;
  ASSERT_EQ(lib.tracks(nullptr, nullptr), "00");
  const std::string bytes = lib.logDrive().read("tmp/SC5000.txt");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("PP_iOpen"), std::string::npos) << "the lines are scrambled";
  const auto lines = logLines(bytes);
  // One read makes four pad calls; the track request before it adds no line because it does not
  // reach the pad.
  ASSERT_EQ(lines.size(), 4u);
  const char* names[] = {"PP_iOpen", "PP_iGetCard", "PP_iRemoveCard", "PP_iClose"};
  const int results[] = {0, 0, -3, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    // A line is 43 characters: two fields of 6, the name right-aligned in 20 and the result in 8,
    // with a space between fields.
    ASSERT_EQ(lines[i].size(), 6u + 1 + 6 + 1 + 20 + 1 + 8) << lines[i];
    char tail[40];
    std::snprintf(tail, sizeof tail, " %20s %8d", names[i], results[i]);
    // Position 13 is just past the two leading fields (6 + 1 + 6), so the compared tail starts
    // with the space before the name. The leading fields are checked for length only.
    EXPECT_EQ(lines[i].substr(13), tail);
  }
}

TEST(Sitpin32Log, ALogThatCannotBeOpenedTurnsLoggingOff) {
  KX_SKIP_ON_WINDOWS("the log is on the current drive, which only POSIX lets a test choose");
  Sitpin32 lib;
  // Without its folder the log cannot be opened during the first message, which must still answer
  // "00".
  std::filesystem::remove_all(lib.logDrive().nativePath("tmp"));
  ASSERT_EQ(lib.text("SEMsgPadrao", "A"), "00");
  lib.logDrive().makeFolder("tmp");
  ASSERT_EQ(lib.text("SEMsgPadrao", "B"), "00");
  // The folder was back before the second message, so a log file here would mean that logging had
  // been tried again after the failure.
  EXPECT_FALSE(lib.logDrive().exists("tmp/SC5000.txt"));
}

// The handler receives nothing but the message, so it finds the library through this pointer,
// which must be set before a message is dispatched.
Sitpin32* abortTarget = nullptr;
void finishOnDispatch(const kx::platform::Message&) { abortTarget->finish(); }

TEST(Sitpin32Abort, SEFinalizarFromAMessageHandlerStopsTheWait) {
  KX_SKIP_ON_WINDOWS("a thread message reaches no handler on Windows without a window");
  Sitpin32 lib;
  ASSERT_EQ(lib.ret("SESolicitaTrilha1_2"), "00");
  lib.pad()->script.pumpCalls = 3;
  abortTarget = &lib;
  const auto previous = kx::platform::setMessageDispatcher(&finishOnDispatch);
  // Posted before the read starts, so it is already queued when the pad library first calls the
  // pump; the handler then raises the abort flag from inside the wait.
  kx::platform::postMessage(nullptr, kx::platform::kWmUser + 7, 0, 0);
  EXPECT_EQ(lib.tracks(nullptr, nullptr), "09");
  EXPECT_EQ(lib.pad()->seen.pumpAnswersNonzero, 1u);
  // The next wait starts with the flag cleared.
  EXPECT_EQ(lib.tracks(nullptr, nullptr), "00");
  // The dispatcher outlives this test's library, so the earlier one has to be put back.
  kx::platform::setMessageDispatcher(previous);
}

}  // namespace
}  // namespace eepad_test

namespace eepad_test {
namespace {

// The fallback load by plain name must not run a ppw32.dll that sits in the
// current folder.
TEST(Sitpin32Binding, APadLibraryInTheCurrentFolderIsNeverTaken) {
  // Declared before lib so that it is destroyed after it: lib's destructor leaves this folder
  // before the folder goes away.
  kx::testing::CheckoutFixture elsewhere({.testModules = {"ppw32/ppw32.dll"}});
  Sitpin32 lib("");
  ASSERT_TRUE(lib.loaded());
  // The pad library is bound at the first call.
  std::filesystem::current_path(elsewhere.folder());
  EXPECT_EQ(lib.ret("SESolicitaTrilha1_2"), "50");
}

}  // namespace
}  // namespace eepad_test
