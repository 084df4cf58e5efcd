// The store-server client against a misbehaving server: every bad answer is
// a failure, never data, and the next StoreConnect starts a clean connection.
#include <cstring>
#include <string>
#include <vector>

#include "kx/storeaccess/kxts_frame.h"
#include "store_fixture.h"

namespace {

using kx::testing::StoreFault;
using kx::testing::StoreFaultRule;

// Adds two helpers to the shared fixture. The tests mostly take the same path: put files in the
// sandbox, connect, add a StoreFaultRule to server_, make the client call it is meant to spoil,
// then check the returned value and what became of the connection. Since a rule acts on a coming
// answer, it has to be added after the setup calls that use the same command.
class ServerFaults : public StoreServerFixture {
 protected:
  // Needs a live connection, since StoreOpen goes through the location that StoreConnect made. A
  // failed open is recorded but does not stop the test, which then goes on with handle 0.
  std::int32_t OpenExisting(const std::string& name, const std::string& bytes) {
    Put(name, bytes);
    std::int32_t h = 0;
    EXPECT_EQ(StoreOpen(Remote(name).c_str(), RFOPEN_READ | RFOPEN_WRITE, &h), 0);
    return h;
  }
  // Counts over the whole command log, so a test that wants to know what one call sent has to take
  // the count before it and compare afterwards.
  int Count(std::uint16_t command) const {
    int n = 0;
    for (auto c : server_->commandLog()) n += c == command;
    return n;
  }
};

// One way to spoil the answer to a size request. The name becomes the end of the test's name, so
// it must be unique and made of letters and digits; the meaning of value depends on the fault.
struct SizeFault {
  const char* name;
  StoreFault fault;
  std::int32_t value;
};

class SizeAnswerFault : public ServerFaults, public ::testing::WithParamInterface<SizeFault> {};

TEST_P(SizeAnswerFault, FailsThenReconnectsClean) {
  ASSERT_TRUE(Connect());
  const std::int32_t h = OpenExisting("a.txt", "12345");
  // The rule is limited to the size command and a single answer, so the size request after the
  // reconnect is answered normally.
  server_->addFault(StoreFaultRule{GetParam().fault, RFCMD_SIZE, 0, 1, GetParam().value});
  // Shortened only around the spoiled call: a silent server would otherwise hold the test for the
  // full timeout. The usual values come back before the reconnect, which must not fail merely for
  // being slow.
  ShortTimeouts();
  EXPECT_EQ(StoreSize(h), -1);
  UsualTimeouts();
  // The connection is gone: the next StoreConnect makes a new one.
  ASSERT_EQ(StoreConnect(server_->url().c_str()), 1);
  // One connection from Connect and one from StoreConnect. A count of 1 would mean that the client
  // had kept using a stream whose position it can no longer trust.
  EXPECT_EQ(server_->connections(), 2);
  // The second file has 7 bytes and the first 5, so an answer left over from the old connection
  // would show up as a wrong size.
  const std::int32_t again = OpenExisting("b.txt", "1234567");
  EXPECT_EQ(StoreSize(again), 7);
  // The handle of the old connection is refused, not sent to the new one.
  const int before = server_->requests();
  // Handle numbers can come round again, so an old one sent over the new connection might reach
  // another file. The unchanged request count shows that the client itself turns it down.
  EXPECT_EQ(StoreSize(h), -1);
  EXPECT_EQ(server_->requests(), before);
}

// The data length cases cover both ends: -4 fails a sign check, while 1 << 30 (1073741824) is
// still positive in 32 bits and needs an upper bound. The lambda names the cases; without it they
// would only be numbered.
INSTANTIATE_TEST_SUITE_P(
    Faults, SizeAnswerFault,
    ::testing::Values(SizeFault{"Silence", StoreFault::kSilence, 0},
                      SizeFault{"LateAnswer", StoreFault::kLateAnswer, 500},
                      SizeFault{"CloseMidHeader", StoreFault::kCloseMidHeader, 7},
                      SizeFault{"CloseMidData", StoreFault::kCloseMidData, 2},
                      SizeFault{"WrongNid", StoreFault::kWrongNid, 0},
                      SizeFault{"WrongCabLen", StoreFault::kWrongCabLen, 15},
                      SizeFault{"WrongCheck", StoreFault::kWrongCheck, 0},
                      SizeFault{"NegativeDataLen", StoreFault::kDataLen, -4},
                      SizeFault{"OversizedDataLen", StoreFault::kDataLen, 1 << 30},
                      SizeFault{"DataLenBeyondData", StoreFault::kDataLen, 5},
                      SizeFault{"ShortAnswer", StoreFault::kCutAnswer, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerFaults, OneByteAtATimeIsStillAnAnswer) {
  ASSERT_TRUE(Connect());
  const std::int32_t h = OpenExisting("a.txt", "12345");
  // Command 0 and count -1, where other rules name one command and a count of 1: the rule is meant
  // for the size answer and the read answer alike. The client has to go on receiving until a frame
  // is complete, as a single receive may return one byte.
  server_->addFault(StoreFaultRule{StoreFault::kByteByByte, 0, 0, -1, 0});
  EXPECT_EQ(StoreSize(h), 5);
  // The zero fill ends the string after the 5 bytes read, so the comparison does not depend on the
  // read adding a NUL.
  char buffer[8] = {};
  EXPECT_EQ(StoreRead(h, buffer, 8), 5);
  EXPECT_STREQ(buffer, "12345");
}

// The counterpart of SizeAnswerFault: an answer that carries a status is still a whole frame, so
// the stream stays in step. The same handle gives 5 on the next call and no second connection is
// made.
TEST_F(ServerFaults, StatusAnswerFailsButKeepsTheConnection) {
  ASSERT_TRUE(Connect());
  const std::int32_t h = OpenExisting("a.txt", "12345");
  server_->addFault(StoreFaultRule{StoreFault::kStatus, RFCMD_SIZE, 0, 1, 3});
  EXPECT_EQ(StoreSize(h), -1);
  // The status from the rule must come out twice, as the number from GetLastStatus and inside the
  // error text.
  EXPECT_EQ(Location()->Vtbl->GetLastStatus(Location()), 3);
  EXPECT_STREQ(StoreServerErrorText(Location()), "Erro no protocolo 3");
  EXPECT_EQ(StoreSize(h), 5);
  EXPECT_EQ(server_->connections(), 1);
}

// A failed attempt must not spoil the location for later: the same address connects as soon as the
// server accepts again.
TEST_F(ServerFaults, RefusedConnectionFailsTheConnect) {
  server_->refuseConnections(true);
  EXPECT_EQ(StoreConnect(server_->url().c_str()), 0);
  server_->refuseConnections(false);
  EXPECT_EQ(StoreConnect(server_->url().c_str()), 1);
}

TEST_F(ServerFaults, OpenAnsweredWithHandleZeroIsAFailure) {
  ASSERT_TRUE(Connect());
  Put("a.txt", "mine");
  server_->addFault(StoreFaultRule{StoreFault::kZeroHandle, RFCMD_OPEN});
  // Successful opens give handles above 0, so -5 can only survive if the failed open leaves the
  // caller's variable alone.
  std::int32_t h = -5;
  EXPECT_EQ(StoreOpen(Remote("a.txt").c_str(), RFOPEN_READ, &h), RFERR_GENERIC);
  EXPECT_EQ(h, -5);
  // No slot of the handle table may stay taken after the failure, or repeated failures would use
  // the table up.
  EXPECT_EQ(context_.HandlesInUse, 0);
}

// The server's own refusal code, whatever its sign, reaches the caller.
TEST_F(ServerFaults, OpenPassesAPositiveResultOn) {
  ASSERT_TRUE(Connect());
  Put("a.txt", "mine");
  server_->addFault(StoreFaultRule{StoreFault::kOpenResult, RFCMD_OPEN, 0, 1, 7});
  std::int32_t h = -5;
  // Unlike the zero handle above, which turns into RFERR_GENERIC, a result of 7 from the server
  // comes back as 7. A caller that tests for negative values only would miss it.
  EXPECT_EQ(StoreOpen(Remote("a.txt").c_str(), RFOPEN_READ, &h), 7);
  EXPECT_EQ(h, -5);
  EXPECT_EQ(context_.HandlesInUse, 0);
  EXPECT_EQ(StoreExists(Remote("a.txt").c_str()), 1) << "the connection stays";
  EXPECT_EQ(server_->connections(), 1);
}

// Creating a file empties an existing one, so the client must find a free slot before it sends the
// open. If it looked for the slot afterwards, the call would fail with "precious" already lost.
TEST_F(ServerFaults, TheHundredthOpenFailsWithoutTouchingTheFile) {
  ASSERT_TRUE(Connect());
  std::vector<std::int32_t> handles;
  // These 99 creates take all the slots there are; the next one is the hundredth.
  for (int i = 0; i < 99; ++i) {
    std::int32_t h = 0;
    ASSERT_EQ(StoreCreate(Remote("f" + std::to_string(i)).c_str(), &h), 0);
    handles.push_back(h);
  }
  Put("keep.txt", "precious");
  // A create travels as RFCMD_OPEN too, so this count would go up if the refused create were sent.
  const int opens = Count(RFCMD_OPEN);
  std::int32_t h = 77;
  EXPECT_EQ(StoreCreate(Remote("keep.txt").c_str(), &h), RFERR_GENERIC);
  // StoreCreate sets the handle to 0 on this failure, while the failed StoreOpen calls above leave
  // it as it was. The write to handle 0 below is then refused as well.
  EXPECT_EQ(h, 0);
  EXPECT_EQ(Count(RFCMD_OPEN), opens) << "no open without a slot for its handle";
  EXPECT_EQ(Get("keep.txt"), "precious");
  EXPECT_EQ(StoreWrite(0, "x", 1), 0);
  StoreClose(handles[10]);
  EXPECT_EQ(StoreCreate(Remote("keep.txt").c_str(), &h), 0);
  // The freed slot is used again with the same number, so a caller that keeps a closed handle may
  // end up on another file.
  EXPECT_EQ(h, handles[10]);
  // h equals handles[10], so this loop already closes it and the StoreClose after it is a second
  // close of the same handle, which must do no harm.
  for (std::int32_t x : handles) StoreClose(x);
  StoreClose(h);
  EXPECT_EQ(server_->openFiles(), 0);
}

TEST_F(ServerFaults, WriteSucceedsOnlyOnTheExactSuccessAnswer) {
  ASSERT_TRUE(Connect());
  const std::int32_t h = OpenExisting("a.txt", "");
  // Values other than 0 are not enough for success: 2 and 255 fail just as 0 does. The last write,
  // with no rule left, gives 1 on the same handle, so a refused write does not cost the
  // connection.
  for (std::int32_t answer : {2, 255, 0}) {
    server_->addFault(StoreFaultRule{StoreFault::kWriteAnswer, RFCMD_WRITE, 0, 1, answer});
    EXPECT_EQ(StoreWrite(h, "abc", 3), 0) << "answer " << answer;
  }
  EXPECT_EQ(StoreWrite(h, "abc", 3), 1);
}

TEST_F(ServerFaults, ReadCountBeyondTheDataIsAFailure) {
  ASSERT_TRUE(Connect());
  const std::int32_t h = OpenExisting("a.txt", "abcdef");
  // The server adds 2 to the true count. For a request of 4 bytes that makes 6, and a client that
  // copied by the count would write past the room the caller gave.
  server_->addFault(StoreFaultRule{StoreFault::kCountExtra, RFCMD_READ, 0, 1, 2});
  char buffer[16];
  EXPECT_EQ(StoreRead(h, buffer, 4), -1) << "count 6 for a room of 4";
  ASSERT_EQ(StoreConnect(server_->url().c_str()), 1);
  const std::int32_t again = OpenExisting("a.txt", "abcdef");
  server_->addFault(StoreFaultRule{StoreFault::kCountExtra, RFCMD_READ, 0, 1, 2});
  // Here 6 + 2 = 8 fits the room of 16, so the check against the caller's size passes and only
  // comparing the count with the data received finds the fault.
  EXPECT_EQ(StoreRead(again, buffer, 16), -1) << "count 8 with 6 bytes behind it";
}

TEST_F(ServerFaults, ReadCountOfZeroIsTheEnd) {
  ASSERT_TRUE(Connect());
  const std::int32_t h = OpenExisting("a.txt", "");
  // The array is filled to the last byte and has no NUL, hence memcmp. An empty read must leave
  // the caller's bytes as they were.
  char buffer[4] = {'k', 'e', 'e', 'p'};
  EXPECT_EQ(StoreRead(h, buffer, 4), 0);
  EXPECT_EQ(std::memcmp(buffer, "keep", 4), 0);
}

TEST_F(ServerFaults, FindBatchesMustHoldWhatTheyAnnounce) {
  Put("a.txt", "");
  Put("b.txt", "");
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  RFFINDDATA data{};
  // The count announces one entry more than the batch holds; walking it by the count alone would
  // read past the data.
  server_->addFault(StoreFaultRule{StoreFault::kCountExtra, RFCMD_FINDFIRST, 0, 1, 1});
  EXPECT_EQ(loc->Vtbl->FindFirst(loc, Remote("*.txt").c_str(), 63, &data), 0);
  ASSERT_EQ(StoreConnect(server_->url().c_str()), 1);
  server_->addFault(StoreFaultRule{StoreFault::kNameWithoutNul, RFCMD_FINDFIRST});
  EXPECT_EQ(loc->Vtbl->FindFirst(loc, Remote("*.txt").c_str(), 63, &data), 0);
  ASSERT_EQ(StoreConnect(server_->url().c_str()), 1);
  // After two broken batches a plain search must start from its first entry, with nothing left
  // over from them.
  ASSERT_EQ(loc->Vtbl->FindFirst(loc, Remote("*.txt").c_str(), 63, &data), 1);
  EXPECT_STREQ(data.name, "a.txt");
}

TEST_F(ServerFaults, FindNextRefillThatBreaksItsLayoutEndsTheSearch) {
  for (int i = 0; i < 3; ++i) Put("n" + std::to_string(i), "");
  // With one entry in a batch, FindNext has to ask the server again, and that refill is what the
  // rule spoils.
  server_->setFindBatchEntries(1);
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  RFFINDDATA data{};
  ASSERT_EQ(loc->Vtbl->FindFirst(loc, Remote("n*").c_str(), 63, &data), 1);
  server_->addFault(StoreFaultRule{StoreFault::kCountExtra, RFCMD_FINDNEXT, 0, 1, 3});
  EXPECT_EQ(loc->Vtbl->FindNext(loc, &data), 0);
  // The second call must give 0 as well: a search that broke off stays ended and is not tried
  // again.
  EXPECT_EQ(loc->Vtbl->FindNext(loc, &data), 0);
  EXPECT_STREQ(data.name, "n0") << "the record keeps the last good entry";
}

// A batch cut short after its count is how some servers say "no (more)
// entries": the search ends, the connection and its open files stay.
TEST_F(ServerFaults, AShortEmptyBatchEndsTheSearchOnly) {
  Put("n0", "");
  Put("n1", "");
  Put("data", "12345");
  server_->setFindBatchEntries(1);
  server_->setShortEmptyBatch(true);
  ASSERT_TRUE(Connect());
  std::int32_t h = 0;
  ASSERT_EQ(StoreOpen(Remote("data").c_str(), RFOPEN_READ, &h), 0);
  CKXRF_BASE* loc = Location();
  RFFINDDATA data{};
  // A first batch without entries means no match. The size request after it shows that the open
  // file outlived the search.
  EXPECT_EQ(loc->Vtbl->FindFirst(loc, Remote("none*").c_str(), 63, &data), 0);
  EXPECT_EQ(StoreSize(h), 5);
  ASSERT_EQ(loc->Vtbl->FindFirst(loc, Remote("n*").c_str(), 63, &data), 1);
  ASSERT_EQ(loc->Vtbl->FindNext(loc, &data), 1);
  EXPECT_STREQ(data.name, "n1");
  EXPECT_EQ(loc->Vtbl->FindNext(loc, &data), 0);
  EXPECT_EQ(loc->Vtbl->FindNext(loc, &data), 0);
  EXPECT_EQ(StoreSize(h), 5);
  EXPECT_EQ(server_->connections(), 1);
  // A search that ran to its end can still be closed with success.
  EXPECT_EQ(loc->Vtbl->FindClose(loc, &data), 1);
}

TEST_F(ServerFaults, ProfileValueWithoutItsNulIsNoValue) {
  ASSERT_TRUE(Connect());
  Put("p.ini", "[S]\r\nK=server\r\n");
  CKXRF_BASE* loc = Location();
  server_->addFault(StoreFaultRule{StoreFault::kNameWithoutNul, RFCMD_PROFGET});
  // With the buffer full of 'z', a default copied without its NUL would not compare equal. The 4
  // returned is the length of "dflt" without the NUL.
  char value[16];
  std::memset(value, 'z', sizeof value);
  EXPECT_EQ(loc->Vtbl->GetProfileString(loc, "S", "K", "dflt", value, sizeof value,
                                        Remote("p.ini").c_str()),
            4u);
  EXPECT_STREQ(value, "dflt");
}

TEST_F(ServerFaults, LateAnswerIsNeverTakenForTheNextOne) {
  ASSERT_TRUE(Connect());
  const std::int32_t h = OpenExisting("a.txt", "12345");
  server_->addFault(StoreFaultRule{StoreFault::kLateAnswer, RFCMD_SIZE, 0, 1, 400});
  ShortTimeouts();
  EXPECT_EQ(StoreSize(h), -1);
  UsualTimeouts();
  ASSERT_EQ(StoreConnect(server_->url().c_str()), 1);
  const std::int32_t again = OpenExisting("b.txt", "12");
  // A 5 here would be the late answer for a.txt taken for this request.
  EXPECT_EQ(StoreSize(again), 2);
}

TEST_F(ServerFaults, RenameAcrossLocationsIsRefused) {
  ASSERT_TRUE(Connect());
  Put("a.txt", "x");
  // The second server works on the same sandbox, so a client that dropped the host from the target
  // would really rename the file, and the check on disk would notice.
  kx::testing::StoreServer other(sandbox_.string());
  ASSERT_EQ(StoreConnect(other.url().c_str()), 1);
  EXPECT_EQ(StoreRename(Remote("a.txt").c_str(), (other.url() + "\\b.txt").c_str()), 0);
  EXPECT_EQ(StoreRename(Remote("a.txt").c_str(), "\\b.txt"), 0);
  CKXRF_BASE* loc = Location();
  // Straight through the location's own table, so the location must check the target itself and
  // not rely on StoreRename.
  EXPECT_EQ(loc->Vtbl->Rename(loc, Remote("a.txt").c_str(), "b.txt"), 0);
  // Nothing was sent to server_ for the three refusals; the last rename, with both paths on one
  // location, shows that the operation itself works.
  EXPECT_EQ(Count(RFCMD_RENAME), 0);
  EXPECT_TRUE(std::filesystem::exists(Local("a.txt")));
  EXPECT_EQ(StoreRename(Remote("a.txt").c_str(), Remote("b.txt").c_str()), 1);
}

TEST_F(ServerFaults, FailedCopyOntoAServerKeepsTheOldTarget) {
  ASSERT_TRUE(Connect());
  const auto otherBox = sandbox_ / "other";
  std::filesystem::create_directories(otherBox);
  kx::testing::StoreServer target(otherBox.string());
  ASSERT_EQ(StoreConnect(target.url().c_str()), 1);
  // Far more than the 1000 in the rule below, so the failure comes while the target is only partly
  // written.
  Put("src.dat", std::string(300000, 'n'));
  std::ofstream(otherBox / "dst.dat", std::ios::binary) << "old contents";
  const std::string to = target.url() + "\\dst.dat";
  target.addFault(StoreFaultRule{StoreFault::kFailAfterData, RFCMD_WRITE, 0, 1, 1000});
  EXPECT_EQ(StoreCopy(Remote("src.dat").c_str(), to.c_str()), 0);
  {
    // Closed again at once: on Windows an open file cannot be replaced.
    std::ifstream in(otherBox / "dst.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
  }
  // The copy must not leave its partial file behind under the .$$$ name. The rule is spent by now,
  // so the same copy then goes through.
  EXPECT_FALSE(std::filesystem::exists(otherBox / "dst.dat.$$$"));
  EXPECT_EQ(StoreCopy(Remote("src.dat").c_str(), to.c_str()), 1);
  EXPECT_EQ(std::filesystem::file_size(otherBox / "dst.dat"), 300000u);
}

}  // namespace
