#include "kx/upgrader/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using kx::upgrader::Md5;

std::string hex(const kx::upgrader::Md5Digest& digest) {
  std::string out;
  char two[3];
  for (auto b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

TEST(Md5, RfcVectorsFromTheStandardState) {
  std::string kEighty;
  for (int i = 0; i < 8; ++i) kEighty += "1234567890";
  const struct {
    std::string input, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {kEighty, "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    Md5 whole;
    whole.add(c.input.data(), c.input.size());
    EXPECT_EQ(hex(whole.finish()), c.digest) << c.input;
    // Fed byte by byte, across block boundaries.
    Md5 pieces;
    for (char ch : c.input) pieces.add(&ch, 1);
    EXPECT_EQ(hex(pieces.finish()), c.digest) << c.input;
  }
}

TEST(Md5, AnotherStartingStateGivesAnotherDigestAndStartClearsTheBuffer) {
  Md5 md5({1, 2, 3, 4});
  md5.add("abc", 3);
  const auto custom = md5.finish();
  EXPECT_NE(hex(custom), "900150983cd24fb0d6963f7d28e17f72");
  md5.start({1, 2, 3, 4});
  md5.add("ab", 2);
  md5.start({1, 2, 3, 4});
  md5.add("abc", 3);
  EXPECT_TRUE(md5.finishEquals(custom.data()));
}

}  // namespace
