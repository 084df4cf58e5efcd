// The client's edge cases, one row each, every row against a fresh library,
// TEMP folder and server stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "client_fixture.h"
#include "kx/platform/file.h"
#include "kx/testing/file_faults.h"

namespace kx::tefsock32::test {
namespace {

// One table row. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. The function is no member of the fixture and reaches it through
// its public helpers; a failed ASSERT leaves only that function.
struct EdgeCase {
  const char* name;
  std::function<void(TefSockTest&)> run;
};

const EdgeCase kEdgeCases[] = {
    {"TenBytesMakeA42ByteFrameAnnouncing40",
     [](TefSockTest& t) {
       ASSERT_EQ(t.connect(), 0);
       ASSERT_EQ(t.sendTransaction("0123456789"), 0);
       const SiTefRequest r = t.request(1);
       // The header takes 32 bytes, so 10 more make 42. The length word leaves out its own two
       // bytes and says 40; the payload's own length word sits at offset 30.
       ASSERT_EQ(r.wire.size(), 42u);
       EXPECT_EQ(r.wire[0], 40);
       EXPECT_EQ(r.wire[1], 0);
       EXPECT_EQ(r.wire[30], 10);
     }},
    {"BarsBecomeNulsOnTheWireAndInTheCallersBuffer",
     [](TefSockTest& t) {
       ASSERT_EQ(t.connect(), 0);
       // A writable array, because the call replaces the bars in the caller's own memory before
       // sending.
       char payload[] = "a|b|c";
       ASSERT_EQ(t.lib().enviaTrn(3, 1, 2, payload, 5, "CAMPO008"), 0);
       EXPECT_EQ(std::string(payload, 5), std::string("a\0b\0c", 5));
       EXPECT_EQ(t.request(1).payload, std::string("a\0b\0c", 5));
     }},
    {"AnEstablishmentOfZerosIsRefusedAndDisconnects",
     [](TefSockTest& t) {
       // Only characters 3 to 8 count as the number, so the leading 12 does not help. Connecting
       // accepts the code; the first send is what refuses it.
       ASSERT_EQ(t.connect(0, "12000000"), 0);
       EXPECT_EQ(t.sendTransaction(), -7);
       EXPECT_EQ(t.sendTransaction(), -1) << "disconnected";
       EXPECT_EQ(t.server().requests(), 0);
     }},
    {"AnEstablishmentNotANumberIsRefused",
     [](TefSockTest& t) {
       // Two characters leave nothing at positions 3 to 8, where the number is read.
       ASSERT_EQ(t.connect(0, "AB"), 0);
       EXPECT_EQ(t.sendTransaction(), -7);
     }},
    {"UndoWithoutTheFileSendsNothing",
     [](TefSockTest& t) {
       ASSERT_EQ(t.connect(), 0);
       char payload[] = "X";
       // The answer 0 looks like a successful send, so the test goes on to send a transaction and
       // checks that it arrives first, with type 1.
       EXPECT_EQ(t.lib().enviaDesfaz(3, 1, 2, payload, 1, "CAMPO008"), 0);
       EXPECT_EQ(t.lib().recebeDesfaz(), 0) << "nothing to undo";
       ASSERT_EQ(t.sendTransaction(), 0);
       EXPECT_EQ(t.request(1).type, 1) << "the undo never left";
     }},
    {"ScrambledFramesKeepTheirLengthWordPlain",
     [](TefSockTest& t) {
       ASSERT_EQ(t.connect(1), 0);
       t.server().setScrambled(true);
       ASSERT_EQ(t.sendTransaction("0123456789"), 0);
       ASSERT_EQ(t.lib().enviaFim(5, 1, "CAMPO008", "1234", "AB", "567890"), 0);
       const SiTefRequest trn = t.request(1), end = t.request(2);
       EXPECT_EQ(trn.wire[0], 40);
       EXPECT_EQ(trn.wire[1], 0);
       // Twelve payload bytes plus 30.
       EXPECT_EQ(end.wire[0], 42);
       // Past the length word nothing goes out as it was: the payload's length
       // word and text differ from their plain bytes. (One scrambled byte can
       // match its plain value by chance, as each depends on every field
       // before it; twelve in a row cannot.)
       const std::string plainTail = std::string("\x0A\x00", 2) + "0123456789";
       ASSERT_GE(trn.wire.size(), 30 + plainTail.size());
       EXPECT_FALSE(
           std::equal(plainTail.begin(), plainTail.end(), trn.wire.begin() + 30,
                      [](char p, std::uint8_t w) { return static_cast<std::uint8_t>(p) == w; }))
           << "the rest is scrambled";
       EXPECT_EQ(trn.payload, "0123456789");
       EXPECT_EQ(end.payload, "1234567890AB");
     }},
    {"TheNumberAfter255IsZero",
     [](TefSockTest& t) {
       // Written before the reload, so the new copy finds it as the last number used. The count
       // wraps at one byte, though the file holds four.
       t.temp().write("tefsock32.Nid", le32(255));
       t.reload();
       ASSERT_EQ(t.connect(), 0);
       ASSERT_EQ(t.sendTransaction(), 0);
       EXPECT_EQ(t.request(1).sequence, 0);
       EXPECT_EQ(t.storedNumber(), le32(0));
     }},
    {"WithoutAStoredNumberTheClockStartsTheCount",
     [](TefSockTest& t) {
       ASSERT_EQ(t.connect(), 0);
       ASSERT_EQ(t.sendTransaction(), 0);
       ASSERT_EQ(t.sendTransaction(), 0);
       // The starting number depends on the clock, so only the step to the next one can be
       // checked; the cast covers a start at 255.
       const std::uint8_t first = t.request(1).sequence;
       EXPECT_EQ(t.request(2).sequence, static_cast<std::uint8_t>(first + 1));
       EXPECT_EQ(t.storedNumber(), le32(static_cast<std::uint8_t>(first + 1)));
     }},
    {"AReaderHoldingTheFileStillLetsTheNumberBeStored",
     [](TefSockTest& t) {
       ASSERT_EQ(t.connect(), 0);
       ASSERT_EQ(t.sendTransaction(), 0);
       // Another thread's notice reads the number just then, sharing as the
       // library's own reads do.
       namespace plat = kx::platform;
       const std::string path = t.temp().windowsPath("tefsock32.Nid");
       // The handle stays open across the next send. If it did not share writing, the library
       // could not open the file to store the number, and a failed store deletes the file.
       const plat::FileHandle reader =
           plat::openFile(path.c_str(), plat::kAccessRead,
                          plat::kShareRead | plat::kShareWrite | plat::kShareDelete,
                          plat::Disposition::kOpenExisting);
       ASSERT_NE(reader, plat::kInvalidFile);
       ASSERT_EQ(t.sendTransaction(), 0);
       plat::closeFile(reader);
       EXPECT_EQ(t.storedNumber(), le32(t.request(2).sequence));
     }},
    {"AShortFileIsNoNumber",
     [](TefSockTest& t) {
       // Fewer than the four bytes a number takes, so the read gives -1 and the undo has nothing
       // to name.
       t.temp().write("tefsock32.Nid", "\x07\x00");
       t.reload();
       ASSERT_EQ(t.connect(), 0);
       EXPECT_EQ(t.lib().enviaDesfaz(3, 1, 2, nullptr, 0, "CAMPO008"), 0);
       EXPECT_EQ(t.server().requests(), 0);
     }},
    {"TheLargestPayloadFillsTheLengthWord",
     [](TefSockTest& t) {
       ASSERT_EQ(t.connect(), 0);
       // 65505 + 30 = 65535, the highest value the 16-bit length word can hold.
       ASSERT_EQ(t.sendTransaction(std::string(65505, 'p')), 0);
       const SiTefRequest r = t.request(1);
       EXPECT_EQ(r.wire[0], 0xFF);
       EXPECT_EQ(r.wire[1], 0xFF);
       EXPECT_EQ(r.payload.size(), 65505u);
     }},
};

class Edge : public TefSockTest, public ::testing::WithParamInterface<EdgeCase> {};

// The fixture is built anew for each row, so a row may change files or reload without touching the
// next.
TEST_P(Edge, Holds) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Cases, Edge, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::tefsock32::test
