// Copying the day files to the second folder: a local folder and the store
// server, what a run copies, and runs that fail part way.
#include <algorithm>

#include "kx/testing/file_faults.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/store_server.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::FileFaults;

constexpr std::uint16_t kWriteCommand = 6;  // the store server's write request

const std::string kOldLine = "0200000100000010071512261030000123000042000000099\r\n";

class OplogStdTransferTest : public OplogStdTest {
 protected:
  void SetUp() override {
    logs_.makeFolder("caixa001");
    logs_.write("caixa001/26121500.log", kOldLine);
    logs_.write("caixa001/26121600.log", kOldLine + kOldLine);
    logs_.write("caixa001/26121800.log", kOldLine);  // after the day file's date
  }
  std::int32_t transfer(ESTADOLOG* s, std::uint32_t id = 1) {
    return send(id, DrvLOG_Transfere, param(s));
  }
  std::string logBytes(const char* date) const { return logs_.read(dayFileName("caixa001", date)); }
  std::string copyBytes(const char* date) const {
    return second_.read(dayFileName("caixa001", date));
  }
};

std::string show(const REGDATA& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", d.year, d.month, d.day);
  return text;
}

TEST_F(OplogStdTransferTest, CopiesEveryDayFileUpToTheDayFilesDate) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  clock_.advance(5000);
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(copyBytes("261215"), logBytes("261215"));
  EXPECT_EQ(copyBytes("261216"), logBytes("261216"));
  EXPECT_EQ(copyBytes("261217"), logBytes("261217"));
  EXPECT_FALSE(second_.exists("caixa001/26121800.log"));
  EXPECT_EQ(s.Register, 1u);
  EXPECT_EQ(s.SecondNumber, 7u);
  EXPECT_EQ(show(s.LastTransferred), "2026-12-17");
  EXPECT_EQ(show(s.Limit), "2026-12-17");
  EXPECT_EQ(s.Time.second, 20);

  // Nothing written since: the next call does nothing, not even fill the block.
  ESTADOLOG untouched;
  std::memset(&untouched, 0xEE, sizeof untouched);
  ESTADOLOG again = untouched;
  ASSERT_EQ(transfer(&again), 0);
  EXPECT_EQ(std::memcmp(&again, &untouched, sizeof again), 0);
}

TEST_F(OplogStdTransferTest, ALaterRunCopiesOnlyWhatWasAppended) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  // Marks the copy, to see that its start is not sent again.
  std::string copy = copyBytes("261217");
  copy[0] = 'X';
  second_.write("caixa001/26121700.log", copy);
  // An older copy grown beyond its source is left alone.
  second_.write("caixa001/26121500.log", kOldLine + "extra");

  ASSERT_EQ(writeSale(1, 2), 0);
  ASSERT_EQ(transfer(&s), 0);
  const std::string source = logBytes("261217");
  const std::string now = copyBytes("261217");
  ASSERT_EQ(now.size(), source.size());
  EXPECT_EQ(now[0], 'X');
  EXPECT_EQ(now.substr(1), source.substr(1));
  EXPECT_EQ(copyBytes("261215"), kOldLine + "extra");
  EXPECT_EQ(show(s.LastTransferred), "2026-12-17");
}

TEST_F(OplogStdTransferTest, WithoutASecondFolderBothDatesAreTheDayFiles) {
  start();
  OpenArgs args = defaults();
  args.transferFolder.clear();
  ASSERT_EQ(open(1, args), 0);
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(show(s.LastTransferred), "2026-12-17");
  EXPECT_EQ(show(s.Limit), "2026-12-17");
  EXPECT_EQ(s.Register, 1u);
  EXPECT_TRUE(second_.names().empty());
}

TEST_F(OplogStdTransferTest, TheMirrorTransfersItsOwnFolder) {
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(copyBytes("261217"), logBytes("261217"));
  EXPECT_EQ(second_.read(dayFileName("$aixa001", "261217")),
            logs_.read(dayFileName("$aixa001", "261217")));
}

TEST_F(OplogStdTransferTest, ACopyThatCannotBeOpenedIsNotEmptiedAndTheRunIsNotDone) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  second_.makeFolder("caixa001");
  second_.write("caixa001/26121600.log", kOldLine);  // half of it copied before
  ESTADOLOG s{};
  {
    FileFaults faults;
    faults.failOpens(second_.windowsPath("caixa001\\26121600.log"), 1,
                     kx::platform::kErrSharingViolation);
    ASSERT_EQ(transfer(&s), 0);
    EXPECT_EQ(faults.failedOpens(), 1);
  }
  EXPECT_EQ(copyBytes("261216"), kOldLine);
  EXPECT_FALSE(second_.exists("caixa001/26121700.log"));
  EXPECT_EQ(show(s.LastTransferred), "2026-12-15");
  // Not marked done: the next call goes on from there.
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(copyBytes("261216"), logBytes("261216"));
  EXPECT_EQ(copyBytes("261217"), logBytes("261217"));
  EXPECT_EQ(show(s.LastTransferred), "2026-12-17");
}

TEST_F(OplogStdTransferTest, FailedReadsAndWritesLeaveTheRunUndone) {
  struct Case {
    const char* name;
    void (*arm)(FileFaults&);
  };
  const Case cases[] = {
      // The first file takes two reads: its bytes, then the end.
      {"a read of a source fails", [](FileFaults& f) { f.failReads(1, 2); }},
      {"a write to a copy fails", [](FileFaults& f) { f.failWrites(1, 0, 1); }},
      {"a write to a copy falls short", [](FileFaults& f) { f.failWrites(1, 10, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(second_.nativePath("caixa001"));
    start();
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(writeSale(), 0);
    ESTADOLOG s{};
    {
      FileFaults faults;
      c.arm(faults);
      ASSERT_EQ(transfer(&s), 0);
    }
    EXPECT_NE(copyBytes("261216"), logBytes("261216"));
    EXPECT_EQ(show(s.LastTransferred), "2026-12-15");
    ASSERT_EQ(transfer(&s), 0);
    EXPECT_EQ(copyBytes("261215"), logBytes("261215"));
    EXPECT_EQ(copyBytes("261216"), logBytes("261216"));
    EXPECT_EQ(copyBytes("261217"), logBytes("261217"));
    EXPECT_EQ(show(s.LastTransferred), "2026-12-17");
    ESTADOLOG untouched{};
    ASSERT_EQ(transfer(&untouched), 0);
    EXPECT_EQ(untouched.Register, 0u) << "done once everything was copied whole";
  }
}

class OplogStdServerTransferTest : public OplogStdTransferTest {
 protected:
  void SetUp() override {
    OplogStdTransferTest::SetUp();
    sandbox_ = std::make_unique<TempFolder>();
    sandbox_->makeFolder("lojas");
    server_ = std::make_unique<kx::testing::StoreServer>(sandbox_->native());
  }
  void TearDown() override {
    OplogStdTransferTest::TearDown();
    server_.reset();
  }
  OpenArgs serverArgs() const {
    OpenArgs args = defaults();
    args.transferFolder = server_->url() + "\\lojas";
    return args;
  }
  std::string remoteBytes(const char* date) const {
    return sandbox_->read(std::string("lojas/caixa001/") + date + "00.log");
  }

  std::unique_ptr<TempFolder> sandbox_;
  std::unique_ptr<kx::testing::StoreServer> server_;
};

TEST_F(OplogStdServerTransferTest, CopiesToTheStoreServer) {
  start("Criptografar=1\r\n");
  ASSERT_EQ(open(1, serverArgs()), 0);
  ASSERT_EQ(writeSale(), 0);
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(remoteBytes("261215"), logBytes("261215"));
  EXPECT_EQ(remoteBytes("261216"), logBytes("261216"));
  EXPECT_EQ(remoteBytes("261217"), logBytes("261217"));
  EXPECT_EQ(show(s.LastTransferred), "2026-12-17");

  ASSERT_EQ(writeSale(1, 2), 0);
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(remoteBytes("261217"), logBytes("261217"));
  EXPECT_EQ(server_->openFiles(), 0);
}

// Every exchange with the server can be followed in the day's trace log,
// under the module's tag, without anything set up by the host.
TEST_F(OplogStdServerTransferTest, TheExchangesAreTracedUnderTheModulesTag) {
  start();
  ASSERT_EQ(open(1, serverArgs()), 0);
  ASSERT_EQ(writeSale(), 0);
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  const auto trace = kx::testing::readLog(checkout_.path("logerros/trace.017"));
  ASSERT_TRUE(trace.ok()) << trace.error;
  const auto has = [&](const std::string& text) {
    return std::any_of(trace.lines.begin(), trace.lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("[OLSD] Start ExecutaComando 1")) << "the hello";
  EXPECT_TRUE(has("[OLSD]    Start EnviaComando tam="));
  EXPECT_TRUE(has("[OLSD] Stop  "));
}

TEST_F(OplogStdServerTransferTest, AServerThatCannotBeReachedIsAFailedTarget) {
  start();
  ASSERT_EQ(open(1, serverArgs()), 0);
  ASSERT_EQ(writeSale(), 0);
  server_->refuseConnections(true);
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(s.LastTransferred.year, 0);
  EXPECT_FALSE(sandbox_->exists("lojas/caixa001"));
  server_->refuseConnections(false);
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(remoteBytes("261217"), logBytes("261217"));
  EXPECT_EQ(show(s.LastTransferred), "2026-12-17");
}

TEST_F(OplogStdServerTransferTest, AWriteTheServerFailsLeavesTheRunUndone) {
  start();
  ASSERT_EQ(open(1, serverArgs()), 0);
  ASSERT_EQ(writeSale(), 0);
  // The first write of a copy is refused by the server.
  server_->addFault({kx::testing::StoreFault::kFailAfterData, kWriteCommand, 0, 1, 0});
  ESTADOLOG s{};
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_NE(remoteBytes("261215"), logBytes("261215"));
  EXPECT_EQ(s.LastTransferred.year, 0);
  ASSERT_EQ(transfer(&s), 0);
  EXPECT_EQ(remoteBytes("261215"), logBytes("261215"));
  EXPECT_EQ(remoteBytes("261216"), logBytes("261216"));
  EXPECT_EQ(remoteBytes("261217"), logBytes("261217"));
  EXPECT_EQ(show(s.LastTransferred), "2026-12-17");
}

}  // namespace
}  // namespace kx::oplog::testing
