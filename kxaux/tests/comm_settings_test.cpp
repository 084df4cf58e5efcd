// The settings text and the settings record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx/kxaux.h"

namespace {

struct ParseCase {
  const char* text;
  std::int32_t result;
  std::uint16_t port;
  std::uint32_t baud;
  std::uint8_t parity;
  std::uint8_t dataBits;
  std::uint8_t stopBits;
};

class BuildCommDcb : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BuildCommDcb, ParsesTheText) {
  const ParseCase& c = GetParam();
  DCB dcb{};
  EXPECT_EQ(KXAUX_BuildCommDCB(c.text, &dcb), c.result);
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
  if (c.result == 0 && std::strncmp(c.text, "COM", 3) != 0) return;
  EXPECT_EQ(dcb.wReserved, c.port);
  EXPECT_EQ(dcb.BaudRate, c.baud);
  if (c.result == 0) return;
  EXPECT_EQ(dcb.Parity, c.parity);
  EXPECT_EQ(dcb.ByteSize, c.dataBits);
  EXPECT_EQ(dcb.StopBits, c.stopBits);
  EXPECT_EQ(dcb.fBinary, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BuildCommDcb,
    ::testing::Values(ParseCase{"COM1:9600,N,8,1", 1, 0, 9600, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"com2:9600,e,7,2", 1, 1, 9600, EVENPARITY, 7, TWOSTOPBITS},
                      ParseCase{"COM1:115200,E,8,1", 1, 0, 115200, EVENPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM3:4800,O,6,1", 1, 2, 4800, ODDPARITY, 6, ONESTOPBIT},
                      // The text stops early: what is missing keeps its default.
                      ParseCase{"COM1", 1, 0, 2700, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:", 1, 0, 2700, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM", 1, 0, 2700, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:60000", 1, 0, 115200, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:1200,E", 1, 0, 1200, EVENPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:0,N,8,1", 1, 0, 2700, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:fast,N,8,1", 1, 0, 2700, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:9600,N,9,1", 1, 0, 9600, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:9600,N,5,1", 1, 0, 9600, NOPARITY, 8, ONESTOPBIT},
                      // Ports from ten up are real ports, not COM1.
                      ParseCase{"COM10:9600,N,8,1", 1, 9, 9600, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM12", 1, 11, 2700, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM256:19200,N,8,1", 1, 255, 19200, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM0:9600,N,8,1", 1, 0, 9600, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM999:9600,N,8,1", 1, 0, 9600, NOPARITY, 8, ONESTOPBIT},
                      ParseCase{"COM1:9600,X,8,1", 0, 0, 9600, 0, 0, 0},
                      ParseCase{"COM1:9600,N,8,3", 0, 0, 9600, 0, 0, 0},
                      ParseCase{"LPT1:9600", 0, 0, 0, 0, 0, 0}, ParseCase{"", 0, 0, 0, 0, 0, 0}));

TEST(BuildCommDcbRecord, ARecordOfAnotherLengthIsClearedFirst) {
  DCB dcb;
  std::memset(&dcb, 0xAB, sizeof dcb);
  ASSERT_EQ(KXAUX_BuildCommDCB("COM1:9600,N,8,1", &dcb), 1);
  EXPECT_EQ(dcb.DCBlength, 28u);
  EXPECT_EQ(dcb.XonLim, 0);
  EXPECT_EQ(dcb.fAbortOnError, 0u);
}

TEST(BuildCommDcbRecord, AFilledRecordKeepsWhatTheTextDoesNotSet) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.XonLim = 77;
  dcb.fOutX = 1;
  ASSERT_EQ(KXAUX_BuildCommDCB("COM2:19200,O,7,2", &dcb), 1);
  EXPECT_EQ(dcb.XonLim, 77);
  EXPECT_EQ(dcb.fOutX, 1u);
}

TEST(BuildCommDcbRecord, ReadsNoFurtherThanItsEightyCharacters) {
  std::string text = "COM1:9600,N,8,1";
  text.resize(200, ' ');
  text[100] = 'X';  // beyond what is read
  DCB dcb{};
  EXPECT_EQ(KXAUX_BuildCommDCB(text.c_str(), &dcb), 1);
}

TEST(BuildCommDcbRecord, NullArgumentsAreRefused) {
  DCB dcb{};
  EXPECT_EQ(KXAUX_BuildCommDCB(nullptr, &dcb), 0);
  EXPECT_EQ(KXAUX_BuildCommDCB("COM1", nullptr), 0);
}

struct FormatCase {
  std::uint16_t port;
  std::uint32_t baud;
  std::uint8_t parity;
  std::uint8_t dataBits;
  std::uint8_t stopBits;
  const char* text;
};

class BuildCommString : public ::testing::TestWithParam<FormatCase> {};

TEST_P(BuildCommString, WritesTheText) {
  const FormatCase& c = GetParam();
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.wReserved = c.port;
  dcb.BaudRate = c.baud;
  dcb.Parity = c.parity;
  dcb.ByteSize = c.dataBits;
  dcb.StopBits = c.stopBits;
  char text[64];
  EXPECT_EQ(KXAUX_BuildCommString(text, &dcb), static_cast<std::int32_t>(std::strlen(c.text)));
  EXPECT_STREQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Records, BuildCommString,
    ::testing::Values(FormatCase{0, 19200, NOPARITY, 8, ONESTOPBIT, "COM1:19200,N,8,1"},
                      FormatCase{1, 9600, EVENPARITY, 7, TWOSTOPBITS, "COM2:9600,E,7,2"},
                      FormatCase{2, 4800, ODDPARITY, 8, ONESTOPBIT, "COM3:4800,O,8,1"},
                      FormatCase{0, 9600, MARKPARITY, 8, ONESTOPBIT, "COM1:9600,N,8,1"},
                      FormatCase{0, 9600, NOPARITY, 8, ONE5STOPBITS, "COM1:9600,N,8,2"},
                      FormatCase{11, 115200, NOPARITY, 8, ONESTOPBIT, "COM12:115200,N,8,1"}));

TEST(CommSettingsRoundTrip, EveryPortAndSettingComesBackUnchanged) {
  const char* texts[] = {"COM1:9600,N,8,1",    "COM2:19200,E,7,2",  "COM9:4800,O,6,1",
                         "COM10:115200,N,8,1", "COM42:38400,E,8,2", "COM256:1200,N,7,1"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    DCB dcb{};
    ASSERT_EQ(KXAUX_BuildCommDCB(text, &dcb), 1);
    char back[64];
    KXAUX_BuildCommString(back, &dcb);
    EXPECT_STREQ(back, text);
  }
}

}  // namespace
