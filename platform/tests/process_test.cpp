// Command-line quoting by the Windows rules, starts of a real program and
// the test seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/platform/process.h"
#include "kx/testing/process_starts.h"
#include "temp_folder.h"

namespace {

namespace platform = kx::platform;
using Args = std::vector<std::string>;

TEST(CommandLine, QuotesByTheWindowsRules) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"c:\\dir\\", "c:\\dir\\"},              // no blank: backslashes as they are
      {"c:\\my dir\\", "\"c:\\my dir\\\\\""},  // doubled before the closing quote
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},      // two backslashes then a quote
      {"a\\b c", "\"a\\b c\""},                // not before a quote: single
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::quoteArgument(c.argument), c.quoted) << c.argument;
    // Whatever is quoted reads back as it was.
    const Args back = platform::splitCommandLine(std::string("p ") + c.quoted);
    ASSERT_EQ(back.size(), 2u) << c.quoted;
    EXPECT_EQ(back[1], c.argument);
  }
}

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Case {
    const char* line;
    Args parts;
  };
  const Case cases[] = {
      {"c:\\e-pharma\\e-pharma.exe", {"c:\\e-pharma\\e-pharma.exe"}},
      {"\"c:\\program files\\x.exe\" -a  b", {"c:\\program files\\x.exe", "-a", "b"}},
      {"\"c:\\dir\\\"x.exe", {"c:\\dir\\x.exe"}},  // no escapes in the program name
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},           // odd backslashes: a literal quote
      {"p \"a b\"c d", {"p", "a bc", "d"}},
      {"p \"a \"\"b\"\" c\"", {"p", "a \"b\" c"}},  // "" inside quotes is one quote
      {"p \"unclosed arg", {"p", "unclosed arg"}},
      {"p \"\"", {"p", ""}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::splitCommandLine(c.line), c.parts) << c.line;
}

TEST(CommandLine, BuildsWhatSplitsBack) {
  const Args parts = {"c:\\my tools\\prog.exe", "", "a b", "x\\", "q\"uote", "end\\\\"};
  EXPECT_EQ(platform::splitCommandLine(platform::commandLineOf(parts)), parts);
}

// The probe program lives beside this test program.
std::string probeCommand() {
  static const int anchor = 0;
  std::string self = platform::moduleFileName(&anchor);
  const auto slash = self.find_last_of("\\/");
  return platform::quoteArgument(self.substr(0, slash + 1) + "kx_process_probe");
}

TEST(ProcessStart, RunsAProgramWithItsArgumentsInItsFolder) {
  platform::testing::TempFolder folder;
  const Args arguments = {"plain", "two words", "", "say \"hi\"", "c:\\my dir\\"};
  std::string line = probeCommand();
  for (const std::string& a : arguments) line += " " + platform::quoteArgument(a);

  platform::Process probe = platform::startProcess(line.c_str(), folder.windows().c_str());
  ASSERT_TRUE(probe.valid()) << platform::lastError();
  std::uint32_t code = 0;
  ASSERT_TRUE(probe.wait(platform::kWaitForever, &code));
  EXPECT_EQ(code, arguments.size());

  std::string expected;
  for (const std::string& a : arguments) expected += a + std::string(1, '\0');
  EXPECT_EQ(folder.read("args.out"), expected);
}

TEST(ProcessStart, FailsAsWindowsDoes) {
  platform::testing::TempFolder folder;
  platform::Process missing =
      platform::startProcess(folder.path("no-such-program").c_str(), nullptr);
  EXPECT_FALSE(missing.valid());
  EXPECT_EQ(platform::lastError(), platform::kErrFileNotFound);

  platform::Process badFolder =
      platform::startProcess(probeCommand().c_str(), folder.path("no-such-folder").c_str());
  EXPECT_FALSE(badFolder.valid());
  EXPECT_EQ(platform::lastError(), platform::kErrDirectory);

  EXPECT_FALSE(platform::startProcess("  ").valid());
  EXPECT_EQ(platform::lastError(), platform::kErrInvalidParameter);
}

TEST(ProcessStart, WaitRunsOutAndTerminateEnds) {
  platform::Process probe = platform::startProcess((probeCommand() + " --linger").c_str());
  ASSERT_TRUE(probe.valid()) << platform::lastError();
  EXPECT_FALSE(probe.wait(0));
  EXPECT_EQ(platform::lastError(), platform::kErrTimeout);
  ASSERT_TRUE(probe.terminate(7));
  std::uint32_t code = 0;
  ASSERT_TRUE(probe.wait(platform::kWaitForever, &code));
  EXPECT_EQ(code, 7u);
}

TEST(ProcessStart, TheSeamSeesAndAnswersEveryStart) {
  kx::testing::ProcessStarts starts;
  starts.answer(kx::testing::ProcessStarts::Answer::kFail, platform::kErrAccessDenied);
  EXPECT_FALSE(platform::startProcess("c:\\e-pharma\\e-pharma.exe", "c:\\e-pharma").valid());
  EXPECT_EQ(platform::lastError(), platform::kErrAccessDenied);

  starts.answer(kx::testing::ProcessStarts::Answer::kPretend);
  platform::Process pretend =
      platform::startProcess("c:\\e-pharma\\e-pharma.exe", nullptr, platform::kShowMinimized);
  ASSERT_TRUE(pretend.valid());
  EXPECT_FALSE(pretend.wait(platform::kWaitForever));
  EXPECT_TRUE(pretend.terminate(3));

  ASSERT_EQ(starts.starts().size(), 2u);
  EXPECT_EQ(starts.starts()[0].commandLine, "c:\\e-pharma\\e-pharma.exe");
  EXPECT_EQ(starts.starts()[0].workingFolder, "c:\\e-pharma");
  EXPECT_EQ(starts.starts()[1].show, platform::kShowMinimized);
}

}  // namespace
