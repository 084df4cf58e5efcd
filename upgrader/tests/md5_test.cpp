/*
 * Tests the MD5 class with the usual starting state and with states given by the caller. Known
 * digests are compared for input added whole and, for the standard vectors, byte by byte; the last
 * test reuses one object through start.
 */
#include "kx/upgrader/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using kx::upgrader::Md5;

std::string hex(const kx::upgrader::Md5Digest& digest) {
  std::string out;
  // Two hex digits and the terminating null that snprintf writes.
  char two[3];
  for (auto b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// The lengths matter. 62 characters fit one 64-byte block, but with the padding byte and the
// 8-byte length they need 71, so the padding spills into a second block. 80 characters cross a
// block boundary with the data itself.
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
    // Checks that the buffer carries partial blocks from one call to the next, since the digest
    // must not depend on how the input was cut up.
    for (char ch : c.input) pieces.add(&ch, 1);
    EXPECT_EQ(hex(pieces.finish()), c.digest) << c.input;
  }
}

// Digests from another starting state, worked out apart from this code (an
// MD5 written anew whose standard-state answers match RFC 1321's).
TEST(Md5, KnownAnswersFromAGivenStartingState) {
  std::string kEighty, kBytes;
  for (int i = 0; i < 8; ++i) kEighty += "1234567890";
  // 512 bytes are exactly eight blocks, so the padding gets a block of its own. The values 0 to
  // 255 occur twice, which covers null bytes and bytes above 127.
  for (int i = 0; i < 512; ++i) kBytes += static_cast<char>(i & 0xFF);
  const struct {
    kx::upgrader::Md5State state;
    std::string input, digest;
  } cases[] = {
      {{0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u},
       "",
       "d67dfb7e907840deee15560e9657e40f"},
      {{0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u},
       "abc",
       "a45474cd4ef18c8ab63e01fbba89c893"},
      {{0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u},
       kEighty,
       "4b52505b149cbb5ae1701cd6c53249a5"},
      {{0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u},
       kBytes,
       "375806f9956df2b8ce1a394d3b0336b7"},
      {{1, 2, 3, 4}, "abc", "d0a85717744bfd6e2c7110d734ee0902"},
  };
  for (const auto& c : cases) {
    Md5 md5(c.state);
    md5.add(c.input.data(), c.input.size());
    // A failure prints the length instead of the input because kBytes is not readable text.
    EXPECT_EQ(hex(md5.finish()), c.digest) << c.input.size();
  }
}

TEST(Md5, AnotherStartingStateGivesAnotherDigestAndStartClearsTheBuffer) {
  Md5 md5({1, 2, 3, 4});
  md5.add("abc", 3);
  const auto custom = md5.finish();
  EXPECT_NE(hex(custom), "900150983cd24fb0d6963f7d28e17f72");
  md5.start({1, 2, 3, 4});
  md5.add("ab", 2);
  // Restarts with "ab" still in the buffer. If start kept it, the digest would be that of "ababc"
  // and the comparison below would fail.
  md5.start({1, 2, 3, 4});
  md5.add("abc", 3);
  // finishEquals ends the calculation itself, so it takes the place of finish.
  EXPECT_TRUE(md5.finishEquals(custom.data()));
}

}  // namespace
