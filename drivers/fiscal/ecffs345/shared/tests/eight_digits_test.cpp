// The fiscal memory reading's bounds: eight digits first, whatever follows.
#include <gtest/gtest.h>

#include "kx/daruma/shared.h"

namespace {

// Seven digits fail on length, or on an eighth character that is no digit. Null has to be refused
// like empty text, so the failure message guards against streaming it.
TEST(DarumaShared, EightDigitsBoundsOfTheMemoryReading) {
  struct Case {
    const char* text;
    bool taken;
  };
  const Case cases[] = {
      {"20261217", true}, {"00000001", true},  {"20261217 tail", true},
      {"2026121", false}, {"2026121x", false}, {"x20261217", false},
      {"", false},        {nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kx::daruma::EightDigits(c.text), c.taken) << (c.text != nullptr ? c.text : "null");
  }
}

}  // namespace
