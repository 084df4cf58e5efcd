// What a log line holds: the prefix, the caller's text cut to fit, one record
// per line feed, every byte value, runs, and the hex dump.
#include <gtest/gtest.h>

#include <string>

#include "kx/kxaux.h"
#include "log_fixture.h"

namespace {

using kx::testing::at;
using kx::testing::creationLine;
using kx::testing::LogCalls;
using kx::testing::VirtualClock;
using Lines = std::vector<std::string>;

constexpr std::size_t kLongestLine = 4095;

class LogLines : public kx::testing::LogFolderTest {
 protected:
  // Traces `texts` from one process at 10:00:00 and reads them back, without
  // the new-file line.
  Lines traced(const std::vector<std::string>& texts) {
    asProcess(at(2026, 12, 17, 10, 0), [&](VirtualClock& clock, const LogCalls& log) {
      clock.setStepPerRead(0);
      for (const std::string& text : texts) log.PrintTrace("T", text.c_str());
    });
    Lines got = lines("trace.017");
    EXPECT_FALSE(got.empty());
    if (!got.empty()) got.erase(got.begin());
    return got;
  }
};

std::string run(char c, std::size_t n) { return std::string(n, c); }

TEST_F(LogLines, EveryByteValueAndEveryRunReadsBackUnchanged) {
  std::string allBytes;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n') allBytes.push_back(static_cast<char>(b));
  }
  // 0x1D and 0x1E are the compaction codes: as data they must survive.
  const std::vector<std::string> texts = {
      allBytes,
      "\x1D",
      "\x1E",
      "\x1D\x1D",
      "\x1E\x1E\x1E\x1E",
      "a\x1E\x05z\x1D\x03y",
      run('\x1D', 300),
      run('\x1E', 256),
      run('0', 2),
      run('0', 3),
      run('0', 255),
      run('0', 256),
      run('0', 257),
      run('0', 258),
      run('0', 700),
      run('A', 2),
      run('A', 3),
      run('A', 255),
      run('A', 256),
      run('A', 257),
      run('A', 258),
      run('\xFF', 40),
      run('\x01', 9),
      run('\r', 5),
      run('\x1A', 4),
      run('\x1B', 7),
      "0 00 000 0000 A AA AAA",
      "",
  };
  const Lines got = traced(texts);
  ASSERT_EQ(got.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(got[i], "[10:00:00][T] " + texts[i]) << "text " << i;
  }
}

TEST_F(LogLines, EachLineFeedStartsARecordAndAnEmptyLastPieceIsDropped) {
  const Lines got = traced({"one\ntwo\nthree", "closed\n", "\n\n", "a\n\nb"});
  EXPECT_EQ(got, (Lines{"[10:00:00][T] one", "two", "three", "[10:00:00][T] closed",
                        "[10:00:00][T] ", "", "[10:00:00][T] a", "", "b"}));
}

// The prefix and the text are written into one 4096-byte line: whatever the
// tag, the format's output or both, the line is cut there and nothing more.
TEST_F(LogLines, EveryFormattingStepIsBounded) {
  const std::string longTag = run('G', 6000);
  const std::string longText = "x" + run('y', 9000) + "z";
  asProcess(at(2026, 12, 17, 10, 0), [&](VirtualClock& clock, const LogCalls& log) {
    clock.setStepPerRead(0);
    log.PrintTrace(longTag.c_str(), "short");
    log.PrintTrace("TAG", longText.c_str());
    log.PRINTFTRACE("TAG", "%s|%s|%d", longText.c_str(), longText.c_str(), 7);
    log.PrintTrace(longTag.c_str(), longText.c_str());
    log.Dump("TAG", "abc", 3, longText.c_str());
    log.Dump(longTag.c_str(), "abc", 3, "title");
  });
  const Lines got = lines("trace.017");
  ASSERT_EQ(got.size(), 9u);
  const std::string tagged = "[10:00:00][" + longTag + "] ";
  const std::string plain = "[10:00:00][TAG] ";
  const std::string expected[] = {
      tagged.substr(0, kLongestLine),
      (plain + longText).substr(0, kLongestLine),
      (plain + longText + "|" + longText + "|7").substr(0, kLongestLine),
      tagged.substr(0, kLongestLine),
      (plain + "00003 " + longText + " ").substr(0, kLongestLine),
      tagged.substr(0, kLongestLine),
  };
  EXPECT_EQ(got[1], expected[0]);
  EXPECT_EQ(got[2], expected[1]);
  EXPECT_EQ(got[3], expected[2]);
  EXPECT_EQ(got[4], expected[3]);
  EXPECT_EQ(got[5], expected[4]);
  EXPECT_EQ(got[6].substr(0, 6), "0000: ");
  EXPECT_EQ(got[7], expected[5]);
  EXPECT_EQ(got[8].substr(0, 6), "0000: ");
}

TEST_F(LogLines, NullTagTextAndFormatWriteEmptyFields) {
  asProcess(at(2026, 12, 17, 10, 0), [](VirtualClock& clock, const LogCalls& log) {
    clock.setStepPerRead(0);
    log.PrintTrace(nullptr, nullptr);
    log.PRINTFERRO("E", nullptr);
    log.Dump(nullptr, nullptr, 5, nullptr);
  });
  EXPECT_EQ(lines("trace.017"), (Lines{creationLine(at(2026, 12, 17, 10, 0)), "[10:00:00][] ",
                                       "[10:00:00][] 00005  "}));
  EXPECT_EQ(lines("erro.017"), (Lines{creationLine(at(2026, 12, 17, 10, 0)), "[10:00:00][E] "}));
}

// Codes alternate so nothing compacts: three bytes each, past the work area.
TEST_F(LogLines, ALineTooLongForItsWorkAreaIsSkippedAlone) {
  std::string codes;
  while (codes.size() < 3000) codes += "\x1D\x1E";
  const Lines got = traced({"before", codes, "after"});
  EXPECT_EQ(got, (Lines{"[10:00:00][T] before", "[10:00:00][T] after"}));
}

// The same codes, few enough that the record needs more than 4096 bytes but
// still fits the log writer's larger work area: the line is kept whole.
TEST_F(LogLines, ARecordLongerThanTheLineBufferIsKept) {
  std::string codes;
  while (codes.size() < 1800) codes += "\x1D\x1E";
  EXPECT_EQ(traced({codes}), (Lines{"[10:00:00][T] " + codes}));
}

TEST_F(LogLines, DumpWritesAHeaderAndSixteenBytesPerLine) {
  unsigned char bytes[20];
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<unsigned char>(i == 17 ? 'A' : i);
  asProcess(at(2026, 12, 17, 10, 0), [&](VirtualClock& clock, const LogCalls& log) {
    clock.setStepPerRead(0);
    log.Dump("COM1", bytes, 20, "recebido");
    log.Dump("COM1", bytes, 0, "nada");
  });
  EXPECT_EQ(lines("trace.017"),
            (Lines{creationLine(at(2026, 12, 17, 10, 0)), "[10:00:00][COM1] 00020 recebido ",
                   "0000: 00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F ................",
                   "0010: 10 41 12 13" + run(' ', 1) + run(' ', 12) + "- " + run(' ', 24) + ".A.." +
                       run(' ', 12),
                   "[10:00:00][COM1] 00000 nada "}));
}

TEST_F(LogLines, ErrorsAndTracesGoToTheirOwnFiles) {
  asProcess(at(2026, 12, 3, 10, 0), [](VirtualClock& clock, const LogCalls& log) {
    clock.setStepPerRead(0);
    log.PrintErro("E", "an error");
    log.PrintTrace("T", "a trace");
  });
  EXPECT_EQ(lines("erro.003"),
            (Lines{creationLine(at(2026, 12, 3, 10, 0)), "[10:00:00][E] an error"}));
  EXPECT_EQ(lines("trace.003"),
            (Lines{creationLine(at(2026, 12, 3, 10, 0)), "[10:00:00][T] a trace"}));
}

// The library's own traces (here a port opened without a name) land in the
// same trace file as the modules'.
TEST_F(LogLines, TheLibrarysOwnTracesGoToTheTraceFile) {
  asProcess(at(2026, 12, 17, 10, 0), [](VirtualClock& clock, const LogCalls& log) {
    clock.setStepPerRead(0);
    auto openComm = log.library->proc<decltype(&KXAUX_OpenComm)>("KXAUX_OpenComm");
    ASSERT_NE(openComm, nullptr);
    EXPECT_EQ(openComm(-1, nullptr, nullptr, 0, 0), KXAUX_COMM_BADSETTINGS);
  });
  EXPECT_EQ(lines("trace.017"), (Lines{creationLine(at(2026, 12, 17, 10, 0)),
                                       "[10:00:00][KXAUX] porta nao informada"}));
}

}  // namespace
