// Copies to and from the store server when a step fails: the target is the
// old file or the new one, never gone, and a failed copy from the server
// leaves the connection, its other files and the server's handles as they
// were.
#include <cstring>
#include <string>
#include <vector>

#include "kx/storeaccess/kxts_frame.h"
#include "kx/testing/file_faults.h"
#include "scratch_folder.h"
#include "store_fixture.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;
using kx::testing::FileFaults;
using kx::testing::StoreFault;
using kx::testing::StoreFaultRule;
using kx::testing::StoreRequest;

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Three blocks and a bit: the copy's pipelines have several requests owed.
const std::string kNew = Pattern(300000);
const std::string kOld = "old contents";

// --- Copies onto the server --------------------------------------------

struct TargetCase {
  const char* name;
  bool renameReplaces;  // the server renames over an existing file
  bool oldTarget;       // the target exists before the copy
};

class CopyOntoServer : public StoreServerFixture, public ::testing::WithParamInterface<TargetCase> {
 protected:
  void SetUp() override {
    StoreServerFixture::SetUp();
    server_->setRenameReplaces(GetParam().renameReplaces);
    dir_.write("src.dat", kNew);
  }
  // The sandbox as the copy found it.
  void Reset() {
    for (const char* name : {"dst.dat", "dst.dat.$$$", "dst.dat.$$~"}) {
      std::error_code ec;
      std::filesystem::remove(Local(name), ec);
      ASSERT_FALSE(std::filesystem::exists(Local(name))) << name;
    }
    if (GetParam().oldTarget) Put("dst.dat", kOld);
  }
  std::int32_t Copy() { return StoreCopy(dir_.path("src.dat").c_str(), Remote("dst.dat").c_str()); }
  // The copy's requests in a clean run, which of them puts the new file in
  // place and which closes it (from 1).
  int CleanRun(int* landing, int* close = nullptr) {
    Reset();
    server_->setRecordRequests(true);
    const std::size_t before = server_->requestLog().size();
    EXPECT_EQ(Copy(), 1);
    const std::vector<StoreRequest> log = server_->requestLog();
    server_->setRecordRequests(false);
    const auto rename = Bytes(std::string("\\dst.dat.$$$") + '\0' + "\\dst.dat" + '\0');
    for (std::size_t i = before; i < log.size(); ++i) {
      const int step = static_cast<int>(i - before) + 1;
      if (log[i].command == RFCMD_RENAME && log[i].data == rename) *landing = step;
      if (log[i].command == RFCMD_CLOSE && close != nullptr) *close = step;
    }
    EXPECT_EQ(Get("dst.dat"), kNew);
    return static_cast<int>(log.size() - before);
  }
  // What a failed copy leaves: the old target (none when there was none).
  void ExpectOld(const std::string& where) {
    if (GetParam().oldTarget) {
      EXPECT_EQ(Get("dst.dat"), kOld) << where;
    } else {
      EXPECT_FALSE(std::filesystem::exists(Local("dst.dat"))) << where;
    }
  }

  ScratchFolder dir_;
};

// A dropped connection before or after the server carries out each step:
// once the location connects again, the target is the old file or the new
// one, the result 1 only for the new one, and nothing of the copy is left.
// The new file with a 0 comes only from the step that put it in place, when
// only its answer was lost.
TEST_P(CopyOntoServer, ADroppedConnectionAtEachStepNeverLosesTheTarget) {
  ASSERT_TRUE(Connect());
  int landing = 0;
  const int steps = CleanRun(&landing);
  ASSERT_GT(landing, 0);
  for (StoreFault drop : {StoreFault::kCloseUndone, StoreFault::kCloseMidHeader}) {
    const bool carriedOut = drop == StoreFault::kCloseMidHeader;
    for (int step = 1; step <= steps; ++step) {
      const std::string where = std::string(carriedOut ? "answer lost" : "request lost") +
                                " at step " + std::to_string(step);
      Reset();
      ASSERT_EQ(StoreConnect(server_->url().c_str()), 1) << where;
      server_->addFault(StoreFaultRule{drop, 0, server_->requests() + step, 1, 0});
      const std::int32_t copied = Copy();
      server_->clearFaults();
      ASSERT_EQ(StoreConnect(server_->url().c_str()), 1) << where;
      if (copied == 1) {
        EXPECT_EQ(Get("dst.dat"), kNew) << where;
      } else if (carriedOut && step == landing) {
        EXPECT_EQ(Get("dst.dat"), kNew) << where;
      } else {
        ExpectOld(where);
      }
      EXPECT_FALSE(std::filesystem::exists(Local("dst.dat.$$$"))) << where;
      EXPECT_FALSE(std::filesystem::exists(Local("dst.dat.$$~"))) << where;
    }
  }
  // The location works on: the next copy goes through whole.
  Reset();
  EXPECT_EQ(Copy(), 1);
  EXPECT_EQ(Get("dst.dat"), kNew);
}

// A step the server refuses (a Status) keeps the connection: the old target
// is back at once, and the result tells whether the new one took its place.
TEST_P(CopyOntoServer, ARefusedStepKeepsOrPutsBackTheOldTarget) {
  ASSERT_TRUE(Connect());
  int landing = 0, close = 0;
  const int steps = CleanRun(&landing, &close);
  ASSERT_GT(close, 0);
  for (int step = 1; step <= steps; ++step) {
    const std::string where = "refused step " + std::to_string(step);
    Reset();
    const int connections = server_->connections();
    server_->addFault(StoreFaultRule{StoreFault::kRefused, 0, server_->requests() + step, 1, 9});
    const std::int32_t copied = Copy();
    EXPECT_EQ(server_->connections(), connections) << where;
    if (copied == 1) {
      EXPECT_EQ(Get("dst.dat"), kNew) << where;
    } else {
      ExpectOld(where);
    }
    // The old file stepped aside and the new one could not take its place:
    // it is put back.
    if (step == landing && GetParam().oldTarget && !GetParam().renameReplaces) {
      EXPECT_EQ(copied, 0) << where;
    }
    if (step == close) {
      // The server still holds the temporary file open (on Windows it cannot
      // be removed then) until the good-bye lets go of it.
      EXPECT_EQ(copied, 0) << where;
      Location()->Vtbl->Disconnect(Location());
      ASSERT_EQ(StoreConnect(server_->url().c_str()), 1);
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(Local("dst.dat.$$$"))) << where;
    // Only a refused removal of the old file, after the new one is in
    // place, leaves it beside the target.
    if (step != steps) {
      EXPECT_FALSE(std::filesystem::exists(Local("dst.dat.$$~"))) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, CopyOntoServer,
                         ::testing::Values(TargetCase{"RenameRefusesAnExistingTarget", false, true},
                                           TargetCase{"RenameReplaces", true, true},
                                           TargetCase{"NoOldTarget", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps of a copy onto a server that will not rename over the target,
// as the server sees them: the old file steps aside only for the moment the
// new one takes its name.
using CopySteps = StoreServerFixture;

TEST_F(CopySteps, OntoAnExistingServerTargetTheOldFileStepsAsideOnlyToBeReplaced) {
  ASSERT_TRUE(Connect());
  ScratchFolder dir;
  dir.write("src.dat", "new");
  Put("dst.dat", kOld);
  server_->setRecordRequests(true);
  ASSERT_EQ(StoreCopy(dir.path("src.dat").c_str(), Remote("dst.dat").c_str()), 1);
  std::vector<std::pair<std::uint16_t, std::string>> tail;
  for (const StoreRequest& r : server_->requestLog()) {
    if (r.command == RFCMD_RENAME || r.command == RFCMD_DELETE || r.command == RFCMD_EXISTS)
      tail.emplace_back(r.command, std::string(r.data.begin(), r.data.end()));
  }
  using std::string_literals::operator""s;
  const std::vector<std::pair<std::uint16_t, std::string>> expected = {
      {RFCMD_RENAME, "\\dst.dat.$$$\0\\dst.dat\0"s},  // refused: the target exists
      {RFCMD_EXISTS, "\\dst.dat\0"s},
      {RFCMD_DELETE, "\\dst.dat.$$~\0"s},  // a leftover of an earlier copy, if any
      {RFCMD_RENAME, "\\dst.dat\0\\dst.dat.$$~\0"s},
      {RFCMD_RENAME, "\\dst.dat.$$$\0\\dst.dat\0"s},
      {RFCMD_DELETE, "\\dst.dat.$$~\0"s},
  };
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(Get("dst.dat"), "new");
}

// --- Copies from the server --------------------------------------------

struct SourceFault {
  const char* name;
  int refusedRead;  // which READ the server refuses (from 1); 0 none
  int failedWrite;  // which local write fails (from 1); 0 none
};

class CopyFromServer : public StoreServerFixture,
                       public ::testing::WithParamInterface<SourceFault> {};

// Part of the copy fails: the copy answers 0, the source is closed on the
// server, and the connection serves the location's next command and its
// other open file.
TEST_P(CopyFromServer, AFailedBlockEndsTheCopyAndKeepsTheConnection) {
  ASSERT_TRUE(Connect());
  Put("other.txt", "12345");
  Put("src.dat", kNew);
  std::int32_t other = 0;
  ASSERT_EQ(StoreOpen(Remote("other.txt").c_str(), RFOPEN_READ, &other), 0);  // server handle 1
  ScratchFolder dir;
  dir.write("dst.dat", kOld);
  server_->setRecordRequests(true);
  // OPEN and SIZE of the source come first, then the READs.
  const int first = server_->requests() + 3;
  if (GetParam().refusedRead != 0)
    server_->addFault(
        StoreFaultRule{StoreFault::kStatus, RFCMD_READ, first + GetParam().refusedRead - 1, 1, 5});
  {
    FileFaults faults;
    if (GetParam().failedWrite != 0) faults.failWrites(1, 0, GetParam().failedWrite - 1);
    EXPECT_EQ(StoreCopy(Remote("src.dat").c_str(), dir.path("dst.dat").c_str()), 0);
    if (GetParam().failedWrite != 0) {
      EXPECT_EQ(faults.failedWrites(), 1);
    }
  }
  EXPECT_EQ(dir.read("dst.dat"), kOld);
  EXPECT_FALSE(dir.exists("dst.dat.$$$"));

  const std::vector<StoreRequest> log = server_->requestLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().command, RFCMD_CLOSE);
  EXPECT_EQ(log.back().data, (std::vector<std::uint8_t>{2, 0, 0, 0})) << "the source's handle";
  EXPECT_EQ(server_->openFiles(), 1);

  EXPECT_EQ(StoreExists(Remote("src.dat").c_str()), 1);
  EXPECT_EQ(StoreSize(other), 5);
  char buffer[8] = {};
  EXPECT_EQ(StoreRead(other, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "12345");
  EXPECT_EQ(server_->connections(), 1);
  // And the next copy goes through whole.
  EXPECT_EQ(StoreCopy(Remote("src.dat").c_str(), dir.path("dst.dat").c_str()), 1);
  EXPECT_EQ(dir.read("dst.dat"), kNew);
  StoreClose(other);
  EXPECT_EQ(server_->openFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, CopyFromServer,
                         ::testing::Values(SourceFault{"FirstReadRefused", 1, 0},
                                           SourceFault{"SecondReadRefused", 2, 0},
                                           SourceFault{"LastReadRefused", 3, 0},
                                           SourceFault{"EndOfFileReadRefused", 4, 0},
                                           SourceFault{"FirstWriteFails", 0, 1},
                                           SourceFault{"SecondWriteFails", 0, 2},
                                           SourceFault{"LastWriteFails", 0, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
