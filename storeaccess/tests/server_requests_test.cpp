// Every request the store-server location sends, byte for byte, as the
// store server reads it: golden payloads written out from the command set,
// not from the client's own encoder.
#include <cstring>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The left side is taken by value and extended, so neither operand changes and several parts can
// be chained into one payload.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A string with its NUL.
Bytes Str(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
// Lowest byte first, whatever the machine's own order. The conversion to unsigned keeps the shifts
// well defined for negative values: -3 becomes FD FF FF FF.
Bytes I32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}
// Lowest byte first as well: 0x1234 becomes 34 12.
Bytes U16(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

// The tests give the command as a plain number and not by its RFCMD_ name, so a changed constant
// fails here instead of changing both sides together.
struct Expected {
  std::uint16_t command;
  Bytes data;
};

class ServerRequests : public StoreServerFixture {
 protected:
  // The base has to run first, because server_ is used right after it. Recording starts before a
  // test connects, so the hello is in the log too.
  void SetUp() override {
    StoreServerFixture::SetUp();
    server_->setRecordRequests(true);
  }
  // The requests from `from` on, against the golden ones.
  void Check(std::size_t from, const std::vector<Expected>& expected) const {
    const auto log = server_->requestLog();
    // A missing request fails here and so does one too many. Stopping at once also keeps the loop
    // below from reading past the end of the log.
    ASSERT_EQ(log.size() - from, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(log[from + i].command, expected[i].command) << "request " << i;
      EXPECT_EQ(log[from + i].data, expected[i].data) << "command " << expected[i].command;
    }
  }
};

TEST_F(ServerRequests, HelloAndByeCarryTheClientValues) {
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  EXPECT_EQ(loc->Vtbl->Disconnect(loc), 1);
  // ClientByte 0x56, ClientWord 0x1234, "2.00N6" in 21 characters, 5 zeros.
  Bytes version = {'2', '.', '0', '0', 'N', '6'};
  version.resize(21, 0);
  // The hello is 1 + 2 + 21 + 5 = 29 bytes long; the goodbye is its first 3 bytes under another
  // command number.
  Check(0,
        {{1, Bytes{0x56} + U16(0x1234) + version + Bytes(5, 0)}, {2, Bytes{0x56} + U16(0x1234)}});
}

TEST_F(ServerRequests, FileRequests) {
  Put("a.txt", "0123456789");
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  const std::size_t from = server_->requestLog().size();
  RFHANDLE h = 0;
  ASSERT_EQ(loc->Vtbl->Open(loc, Remote("a.txt").c_str(), RFOPEN_READ | RFOPEN_WRITE, &h), 0);
  char buffer[8];
  // The position moves with every step: 4 after the read, 6 after the write, then 3 before the end
  // of 10, which is 7. The write stays inside the file, so the size is still 10.
  EXPECT_EQ(loc->Vtbl->Read(loc, h, buffer, 4), 4);
  EXPECT_EQ(loc->Vtbl->Write(loc, h, "xy", 2), 1);
  EXPECT_EQ(loc->Vtbl->Seek(loc, h, -3, 2), 7);
  EXPECT_EQ(loc->Vtbl->Tell(loc, h), 7);
  EXPECT_EQ(loc->Vtbl->GetSize(loc, h), 10);
  EXPECT_EQ(loc->Vtbl->Truncate(loc, h, 8), 1);
  loc->Vtbl->Flush(loc, h);
  RFFILETIME time{};
  EXPECT_EQ(loc->Vtbl->GetTime(loc, h, &time), 1);
  EXPECT_EQ(loc->Vtbl->Close(loc, h), 1);
  RFHANDLE created = 0;
  ASSERT_EQ(loc->Vtbl->Create(loc, Remote("n.txt").c_str(), &created), 0);
  loc->Vtbl->Close(loc, created);
  // One request for each call, in call order. Paths travel without the server's address and start
  // with a backslash. A create is command 3 with -1 in place of the open flags, and the second
  // file gets server handle 2 although 1 is closed by then.
  Check(from, {
                  {3, I32(RFOPEN_READ | RFOPEN_WRITE) + Str("\\a.txt")},
                  {5, I32(1) + I32(4)},
                  {6, I32(1) + I32(2) + Bytes{'x', 'y'}},
                  {7, I32(1) + I32(-3) + Bytes{2}},
                  {8, I32(1)},
                  {9, I32(1)},
                  {10, I32(1) + I32(8)},
                  {11, I32(1)},
                  {14, I32(1)},
                  {4, I32(1)},
                  {3, I32(-1) + Str("\\n.txt")},
                  {4, I32(2)},
              });
}

TEST_F(ServerRequests, PathRequests) {
  Put("a.txt", "x");
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  const std::size_t from = server_->requestLog().size();
  // The steps build on each other: the copy makes b.txt, the rename turns it into c.txt, and the
  // delete removes that. A step that fails takes later ones with it.
  EXPECT_EQ(loc->Vtbl->Exists(loc, Remote("a.txt").c_str()), 1);
  EXPECT_EQ(loc->Vtbl->Copy(loc, Remote("a.txt").c_str(), Remote("b.txt").c_str()), 1);
  EXPECT_EQ(loc->Vtbl->Rename(loc, Remote("b.txt").c_str(), Remote("c.txt").c_str()), 1);
  EXPECT_EQ(loc->Vtbl->Delete(loc, Remote("c.txt").c_str()), 1);
  EXPECT_EQ(loc->Vtbl->MakeDir(loc, Remote("d").c_str()), 1);
  EXPECT_EQ(loc->Vtbl->RemoveDir(loc, Remote("d").c_str()), 1);
  // Day, month, year, hour, minute, second, milliseconds.
  const RFFILETIME time{17, 12, 2026, 10, 30, 15, 250};
  EXPECT_EQ(loc->Vtbl->SetTime(loc, Remote("a.txt").c_str(), &time), 1);
  // Two paths follow one another, each with its own NUL, source first. For the time request the
  // seven 16-bit fields come before the path.
  Check(from, {
                  {22, Str("\\a.txt")},
                  {16, Str("\\a.txt") + Str("\\b.txt")},
                  {13, Str("\\b.txt") + Str("\\c.txt")},
                  {12, Str("\\c.txt")},
                  {17, Str("\\d")},
                  {18, Str("\\d")},
                  {15, U16(17) + U16(12) + U16(2026) + U16(10) + U16(30) + U16(15) + U16(250) +
                           Str("\\a.txt")},
              });
}

TEST_F(ServerRequests, SearchRequests) {
  Put("f1.txt", "");
  Put("f2.txt", "");
  // One entry in a batch forces the second file to be fetched with a request of its own; with both
  // in the first batch, command 20 would not appear.
  server_->setFindBatchEntries(1);
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  const std::size_t from = server_->requestLog().size();
  RFFINDDATA data{};
  ASSERT_EQ(loc->Vtbl->FindFirst(loc, Remote("f*.txt").c_str(), 63, &data), 1);
  ASSERT_EQ(loc->Vtbl->FindNext(loc, &data), 1);
  EXPECT_EQ(loc->Vtbl->FindClose(loc, &data), 1);
  // The server's first search handle is 1.
  Check(from, {
                  {19, I32(63) + U16(202) + Str("\\f*.txt")},
                  {20, I32(1)},
                  {21, I32(1)},
              });
}

TEST_F(ServerRequests, ProfileRequests) {
  ASSERT_TRUE(Connect());
  CKXRF_BASE* loc = Location();
  const std::size_t from = server_->requestLog().size();
  EXPECT_EQ(loc->Vtbl->WriteProfileString(loc, "Loja", "Nome", "Centro", Remote("p.ini").c_str()),
            1);
  char value[40];
  EXPECT_EQ(loc->Vtbl->GetProfileString(loc, "Loja", "Nome", "x", value, sizeof value,
                                        Remote("p.ini").c_str()),
            6u);
  EXPECT_STREQ(value, "Centro");
  // Null texts go as empty strings.
  loc->Vtbl->GetProfileString(loc, nullptr, nullptr, nullptr, value, 5, Remote("p.ini").c_str());
  // A read begins with the room in the caller's buffer, then section, key, default and path. A
  // write has no size, and its value stands where the default would.
  Check(from, {
                  {24, Str("Loja") + Str("Nome") + Str("Centro") + Str("\\p.ini")},
                  {23, U16(40) + Str("Loja") + Str("Nome") + Str("x") + Str("\\p.ini")},
                  {23, U16(5) + Str("") + Str("") + Str("") + Str("\\p.ini")},
              });
}

}  // namespace
