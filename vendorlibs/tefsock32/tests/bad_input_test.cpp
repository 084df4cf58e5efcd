// Caller texts are read up to their NUL or their field's width and never
// past either; settings and TEMP that cannot be used leave safe defaults.
#include <gtest/gtest.h>

#include <memory>

#include "client_fixture.h"

namespace kx::tefsock32::test {
namespace {

// Texts in heap blocks of exactly their length, without a NUL: reading one
// byte past the field's width trips the address checker.
std::unique_ptr<char[]> unterminated(const std::string& text) {
  auto block = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), block.get());
  return block;
}

TEST_F(TefSockTest, TextsAreReadToTheirNulOrWidthAndPaddedWithZeros) {
  const auto establishment = unterminated("00000123");
  // No NUL follows the eighth character, so the library has to stop at the width by itself.
  ASSERT_EQ(lib().conecta("127.0.0.1", establishment.get(), 7, 0), 0);
  const auto field8 = unterminated("ABCDEFGH");
  char payload[] = "P";
  ASSERT_EQ(lib().enviaTrn(3, 1, 2, payload, 1, field8.get()), 0);
  EXPECT_EQ(request(1).field8, "ABCDEFGH");
  EXPECT_EQ(request(1).establishment, "00000123");

  const auto text4 = unterminated("1234"), text2 = unterminated("AB"),
             text6 = unterminated("567890");
  // The wire order differs from the argument order: the 4-character text, then the 6-character
  // one, then the 2-character one.
  ASSERT_EQ(lib().enviaFim(5, 1, "CAMPO", text4.get(), text2.get(), text6.get()), 0);
  EXPECT_EQ(request(2).field8, std::string("CAMPO\0\0\0", 8));
  EXPECT_EQ(request(2).payload, "1234567890AB");

  // Each text is padded to its own width, 4, 6 and 2, so the payload is 12 bytes even with an
  // empty text.
  ASSERT_EQ(lib().enviaFim(5, 1, nullptr, "1", "", "22"), 0);
  EXPECT_EQ(request(3).field8, std::string(8, '\0'));
  EXPECT_EQ(request(3).payload, std::string("1\0\0\0"
                                            "22\0\0\0\0"
                                            "\0\0",
                                            12));
}

TEST_F(TefSockTest, AShortEstablishmentCodeIsPaddedWithZeros) {
  ASSERT_EQ(connect(0, "001"), 0);
  EXPECT_EQ(sendTransaction(), 0) << "characters 3 to 8 read 1";
  EXPECT_EQ(request(1).establishment, std::string("001\0\0\0\0\0", 8));
  EXPECT_EQ(request(1).tail, std::string(3, '\0'));
}

TEST_F(TefSockTest, ANullPayloadWithALengthSendsNothing) {
  ASSERT_EQ(connect(), 0);
  // The refusal comes before anything is sent, which is why the next call's frame is request 1.
  EXPECT_EQ(lib().enviaTrn(3, 1, 2, nullptr, 10, "CAMPO008"), -2);
  EXPECT_EQ(lib().enviaTrn(3, 1, 2, nullptr, 0, "CAMPO008"), 0);
  EXPECT_EQ(request(1).payload, "");
}

TEST_F(TefSockTest, ATempTooLongForAPathLeavesTheNumberUnknown) {
  // The x's, a backslash and the 13-character file name already make 264 characters, over the 259
  // a path may have.
  kx::testing::ScopedEnv longTemp("TEMP", temp().windows() + std::string(250, 'x'));
  // The fixture's copy was loaded under the short TEMP, so a new one is loaded under the long one.
  reload();
  ASSERT_EQ(connect(), 0);
  ASSERT_EQ(sendTransaction(), 0) << "the number comes from the clock";
  EXPECT_EQ(receiveTransaction(), 6);
  // An undo with no stored number also answers 0, so only the unchanged request count shows that
  // it stayed home.
  EXPECT_EQ(lib().enviaDesfaz(3, 1, 2, nullptr, 0, "CAMPO008"), 0);
  EXPECT_EQ(server().requests(), 1) << "nothing stored, nothing to undo";
  EXPECT_EQ(temp().names(), std::vector<std::string>{"tefsock32.ini"});
}

TEST_F(TefSockTest, TheLocalSettingsFileNamesThePort) {
  writeSettings(1, "TIMEOUT_CONEXAO=2\r\n");
  // The library was loaded before either file was written, so both results depend on connect
  // reading the settings anew. A failed connect must also leave the client free to try again.
  EXPECT_EQ(connect(), -3) << "nothing listens on port 1";
  writeSettings(server().port(), "TIMEOUT_CONEXAO=2\r\n");
  EXPECT_EQ(connect(), 0);
}

}  // namespace
}  // namespace kx::tefsock32::test
