// The sequence-number file in TEMP: kept across a restart of the caller,
// never left short, deleted when it cannot be written.
#include <gtest/gtest.h>

#include <vector>

#include "client_fixture.h"
#include "kx/testing/file_faults.h"

namespace kx::tefsock32::test {
namespace {

TEST_F(TefSockTest, AfterAnUnloadAndReloadTheUndoNamesTheLastTransaction) {
  ASSERT_EQ(connect(), 0);
  ASSERT_EQ(sendTransaction(), 0);
  const std::uint8_t last = request(1).sequence;

  reload();
  ASSERT_EQ(connect(), 0);
  ASSERT_EQ(lib().enviaDesfaz(3, 100, 7, nullptr, 0, "CAMPO008"), 0);
  const SiTefRequest undo = request(2);
  EXPECT_EQ(undo.type, 2);
  EXPECT_EQ(undo.sequence, static_cast<std::uint8_t>(last + 1));
  EXPECT_EQ(pollUntilAnswer(lib().recebeDesfaz), 1);
  EXPECT_TRUE(server().problems().empty()) << server().problems().front();
}

// A process that dies while the number is being written must leave the last
// number whole: the number goes to the file in one write, and before it the
// file holds the old number, never a short or emptied file.
TEST_F(TefSockTest, TheStoredNumberIsNeverSeenShort) {
  temp().write("tefsock32.Nid", le32(41));
  reload();
  ASSERT_EQ(connect(), 0);
  std::vector<std::string> seen;
  kx::testing::FileFaults faults;
  faults.watchWrites([&] { seen.push_back(storedNumber()); });
  ASSERT_EQ(sendTransaction(), 0);
  ASSERT_FALSE(seen.empty());
  for (const std::string& s : seen) EXPECT_EQ(s, le32(41));
  EXPECT_EQ(storedNumber(), le32(42));
}

TEST_F(TefSockTest, ANumberThatCannotBeStoredDeletesTheFile) {
  temp().write("tefsock32.Nid", le32(41));
  reload();
  ASSERT_EQ(connect(), 0);
  {
    kx::testing::FileFaults faults;
    faults.failWrites(1, 2);
    ASSERT_EQ(sendTransaction(), 0) << "the transaction still goes";
    EXPECT_EQ(request(1).sequence, 42);
  }
  EXPECT_FALSE(temp().exists("tefsock32.Nid"));
  EXPECT_EQ(lib().enviaDesfaz(3, 1, 2, nullptr, 0, "CAMPO008"), 0);
  EXPECT_EQ(server().requests(), 1) << "no undo of an unknown number";
  {
    // A file that cannot even be opened for the number is deleted too.
    temp().write("tefsock32.Nid", le32(7));
    kx::testing::FileFaults faults;
    faults.failOpens("tefsock32.Nid", 1);
    ASSERT_EQ(sendTransaction(), 0);
  }
  EXPECT_EQ(temp().names(), std::vector<std::string>{"tefsock32.ini"}) << "nothing left behind";
  ASSERT_EQ(sendTransaction(), 0);
  EXPECT_EQ(storedNumber(), le32(44));
}

TEST_F(TefSockTest, APayloadTooLongForTheLengthWordIsRefusedBeforeItTakesANumber) {
  ASSERT_EQ(connect(), 0);
  ASSERT_EQ(sendTransaction(), 0);
  const std::uint8_t first = request(1).sequence;
  std::string big(65506, 'b');
  EXPECT_EQ(sendTransaction(big), -2);
  EXPECT_EQ(lib().enviaFimZ(5, 1, 1, big.data(), 65535, "CAMPO008"), -2);
  EXPECT_EQ(storedNumber(), le32(first));
  ASSERT_EQ(sendTransaction(), 0) << "the connection is kept";
  EXPECT_EQ(request(2).sequence, static_cast<std::uint8_t>(first + 1));
  EXPECT_EQ(receiveTransaction(), 6);
  EXPECT_EQ(server().requests(), 2);
}

}  // namespace
}  // namespace kx::tefsock32::test
