// Fonts, the older interface's calls, the double comparison and the
// supervisor password, through kxaux32's exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx/kxaux.h"
#include "kx/kxaux/double_compare.h"
#include "kx/testing/fake_fonts.h"
#include "kx/testing/fake_registry.h"

namespace {

using kx::platform::RegistryRoot;
using kx::testing::FakeFonts;
using kx::testing::FakeRegistry;

TEST(CreateFont, AsksThePlatformForTheScaledFont) {
  FakeFonts screen(96);
  const struct {
    const char* face;
    std::int32_t points;
    std::int32_t flags;
    std::int32_t height;
    std::int32_t weight;
    bool italic, underline, strikeOut;
  } cases[] = {
      {"Arial", 10, 6, -13, 700, false, true, false},  // bold and underlined
      {"Courier New", 12, 0, -16, 0, false, false, false},
      {"Tahoma", 8, 1, -11, 0, true, false, false},
      {"MS Sans Serif", 9, 8, -12, 0, false, false, true},
      {"X", 0, 15, 0, 700, true, true, true},
  };
  for (const auto& c : cases) {
    void* font = KXAUX_CreateFont(c.face, c.points, c.flags);
    ASSERT_NE(font, nullptr);
    const kx::platform::FontAttributes& made = screen.created().back();
    EXPECT_EQ(made.height, c.height) << c.face;
    EXPECT_EQ(made.weight, c.weight) << c.face;
    EXPECT_EQ(made.italic, c.italic) << c.face;
    EXPECT_EQ(made.underline, c.underline) << c.face;
    EXPECT_EQ(made.strikeOut, c.strikeOut) << c.face;
    EXPECT_STREQ(made.faceName, c.face);
  }
}

TEST(CreateFont, FollowsTheScreenAndCutsLongFaceNames) {
  FakeFonts screen(120);
  KXAUX_CreateFont("A face name far longer than thirty-one characters", 10, 0);
  const kx::platform::FontAttributes& made = screen.created().back();
  EXPECT_EQ(made.height, -17);  // 10 x 120 / 72 = 16.67
  EXPECT_EQ(std::string(made.faceName), std::string("A face name far longer than thi"));
  KXAUX_CreateFont(nullptr, 9, 0);
  EXPECT_STREQ(screen.created().back().faceName, "");
  EXPECT_EQ(screen.created().back().height, -15);
}

TEST(OlderInterface, CallsDoNothingAndAnswerOne) {
  for (std::uint32_t argument : {0u, 1u, 0xFFFFFFFFu}) {
    EXPECT_EQ(KXAUX_RegisterCTL3D(argument), 1);
    EXPECT_EQ(KXAUX_UnregisterCTL3D(argument), 1);
    EXPECT_EQ(KXAUX_RegisterHookDlg(argument), 1);
    EXPECT_EQ(KXAUX_UnregisterHookDlg(argument), 1);
  }
}

TEST(DoubleCompare, DerivesAToleranceFromTheMagnitudes) {
  using kx::kxaux::ComparaDouble;
  using kx::kxaux::DoubleIgual;
  EXPECT_EQ(DoubleIgual(1.0 + 1e-13, 1.0, 0), 1);
  EXPECT_EQ(DoubleIgual(1.0 + 1e-11, 1.0, 0), 0);
  EXPECT_EQ(DoubleIgual(1000.0 + 1e-10, 1000.0, 0), 1);
  EXPECT_EQ(DoubleIgual(1000.0 + 1e-8, 1000.0, 0), 0);
  // The same whichever side is larger.
  EXPECT_EQ(DoubleIgual(1000.0, 1000.0 + 1e-10, 0), 1);
  EXPECT_EQ(DoubleIgual(1000.0, 1000.0 + 1e-8, 0), 0);
  EXPECT_EQ(DoubleIgual(0.0, 5e-13, 0), 1);
  EXPECT_EQ(DoubleIgual(1.0, 1.05, 0.1), 1);
  EXPECT_EQ(DoubleIgual(1.0, 1.25, 0.1), 0);

  EXPECT_EQ(ComparaDouble(-0.00005, 0, 0.0001), 0);
  EXPECT_EQ(ComparaDouble(-0.001, 0, 0.0001), -1);
  EXPECT_EQ(ComparaDouble(0.001, 0, 0.0001), 1);
  EXPECT_EQ(ComparaDouble(2.0, 2.0, 0), 0);
}

constexpr char kMachineKey[] = "Software\\Classes\\Korvanix\\Opcoes\\1";
constexpr char kUserKey[] = "Software\\Classes\\Korvanix\\Opcoes\\1";

// A record for the password (first, second) with the given masks.
std::string recordFor(std::uint32_t first, std::uint32_t second, std::uint32_t mask1,
                      std::uint32_t mask2) {
  const std::uint32_t a = first ^ mask1;
  const std::uint32_t b = second ^ mask2;
  char text[80];
  std::snprintf(text, sizeof(text), "%X %X %X %X %X", a, b, mask1, mask2, a + b + mask1 + mask2);
  return text;
}

TEST(SenhaMestre, MatchesTheMachineRecord) {
  FakeRegistry registry;
  // Masks large enough that the checksum wraps at 32 bits.
  registry.setValue(RegistryRoot::kLocalMachine, kMachineKey, "",
                    recordFor(123456, 654321, 0xF0F0F0F0u, 0xDEADBEEFu));
  EXPECT_EQ(KXAUX_SenhaMestre(123456, 654321), 1);
  EXPECT_EQ(KXAUX_SenhaMestre(123456, 654322), 0);
  EXPECT_EQ(KXAUX_SenhaMestre(654321, 123456), 0);
  EXPECT_EQ(KXAUX_SenhaMestre(0, 654321), -1);
}

TEST(SenhaMestre, MissingOrUnreadableRecordIsMinusOne) {
  FakeRegistry registry;
  EXPECT_EQ(KXAUX_SenhaMestre(1, 2), -1);
  registry.createKey(RegistryRoot::kLocalMachine, kMachineKey);  // key without a value
  EXPECT_EQ(KXAUX_SenhaMestre(1, 2), -1);
}

TEST(SenhaMestre, IgnoresAPerUserRecord) {
  FakeRegistry registry;
  registry.setValue(RegistryRoot::kCurrentUser, kUserKey, "", recordFor(1, 2, 3, 4));
  registry.setValue(RegistryRoot::kClassesRoot, "Korvanix\\Opcoes\\1", "", recordFor(1, 2, 3, 4));
  EXPECT_EQ(KXAUX_SenhaMestre(1, 2), -1);
  registry.setValue(RegistryRoot::kLocalMachine, kMachineKey, "", recordFor(7, 8, 9, 10));
  EXPECT_EQ(KXAUX_SenhaMestre(1, 2), 0);
  EXPECT_EQ(KXAUX_SenhaMestre(7, 8), 1);
}

TEST(SenhaMestre, UnusableRecordsAreZero) {
  const std::string good = recordFor(0x1234, 0x5678, 0x1111, 0x2222);
  const struct {
    std::string record;
    std::int32_t expected;
  } cases[] = {
      {good, 1},
      {"0x" + good, 1},               // a 0x prefix, as sscanf takes it
      {good + " trailing words", 1},  // after the fifth: ignored
      {"  " + good, 1},
      {"1 2 3 4 11", 0},  // checksum off by one
      {"1 2 3 4", 0},     // four numbers
      {"", 0},
      {"1,2,3,4,10", 0},  // not separated by blanks
      {"1 2 3 4 G", 0},
      {"100000000 2 3 4 100000009", 0},  // beyond 32 bits
      {std::string(79, '0'), 0},         // fits, but one number only
      {std::string(80, '1'), 0},         // too long for the record
  };
  for (const auto& c : cases) {
    FakeRegistry registry;
    registry.setValue(RegistryRoot::kLocalMachine, kMachineKey, "", c.record);
    EXPECT_EQ(KXAUX_SenhaMestre(0x1234, 0x5678), c.expected) << '"' << c.record << '"';
  }
}

}  // namespace
