// The day state in devstat.ini: read at load, written whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "kx/platform/fs.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/log_reader.h"

namespace fiscal_driver_test {
namespace {

class DayState : public DriverTest {
 protected:
  std::string devstatIni() const override {
    return "[Outro Driver]\r\nTerminalAberto=1\r\n[FiscalTeste]\r\nTerminalAberto=0\r\n";
  }
  std::vector<std::string> strayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(checkout->folder())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp") != std::string::npos || name.find("$$$") != std::string::npos) {
        stray.push_back(name);
      }
    }
    return stray;
  }
};

TEST_F(DayState, OpeningTheDayWritesItsKeysAndKeepsTheOtherSections) {
  EXPECT_EQ(send(ft::kOpenDay, 123), 0);
  const std::string devstat = checkout->readFile("devstat.ini");
  EXPECT_NE(devstat.find("[Outro Driver]\r\nTerminalAberto=1"), std::string::npos) << devstat;
  EXPECT_NE(devstat.find("NOrdemInicial=123"), std::string::npos) << devstat;
  EXPECT_NE(devstat.find("[FiscalTeste]\r\nTerminalAberto=1"), std::string::npos) << devstat;
  EXPECT_TRUE(strayFiles().empty());
  reload();
  EXPECT_EQ(query(ft::kTerminalOpen), 1);
  EXPECT_EQ(query(ft::kFirstOrder), 123);
}

TEST_F(DayState, AfterwardsTheMainSetupFileIsTheSelectedOneAgain) {
  ASSERT_EQ(send(ft::kOpenDay, 5), 0);
  ASSERT_EQ(send(DM_INSTALL), 1);
  EXPECT_EQ(checkout->readFile("devstat.ini").find("PortaDeComunicacao"), std::string::npos);
  EXPECT_NE(checkout->readFile("korvanix.ini").find("PortaDeComunicacao"), std::string::npos);
}

TEST_F(DayState, ClosingTheDayClearsIt) {
  ASSERT_EQ(send(ft::kOpenDay, 9), 0);
  EXPECT_EQ(send(ft::kCloseDay), 0);
  reload();
  EXPECT_EQ(query(ft::kTerminalOpen), 0);
  EXPECT_EQ(query(ft::kFirstOrder), 0);
}

TEST_F(DayState, AMissingFileIsCreated) {
  std::filesystem::remove(checkout->path("devstat.ini"));
  EXPECT_EQ(send(ft::kOpenDay, 1), 0);
  EXPECT_NE(checkout->readFile("devstat.ini").find("TerminalAberto=1"), std::string::npos);
}

// A day state that cannot be put in place leaves the file as it was, whole,
// and says so: never a half-written or a lost file.
TEST_F(DayState, AWriteThatCannotCompleteLeavesTheOldFileWhole) {
  const std::string before = checkout->readFile("devstat.ini");
  const std::string devstat = checkout->path("devstat.ini");
  ASSERT_TRUE(kx::platform::setFileAttributes(devstat.c_str(), kx::platform::kAttrReadOnly));
  EXPECT_EQ(send(ft::kOpenDay, 55), DRVRET_ERRO);
  kx::platform::setFileAttributes(devstat.c_str(), kx::platform::kAttrNormal);
  EXPECT_EQ(checkout->readFile("devstat.ini"), before);
  EXPECT_TRUE(strayFiles().empty());
  EXPECT_EQ(query(ft::kTerminalOpen), 0);
  const auto errors = kx::testing::decodeLog(checkout->readFile("logerros/erro.017"));
  ASSERT_TRUE(errors.ok()) << errors.error;
  ASSERT_FALSE(errors.lines.empty());
  EXPECT_NE(errors.lines.back().find("devstat.ini"), std::string::npos) << errors.lines.back();
}

// A disk that fails at any write of the day state (as a power cut or a full
// disk would stop it there) leaves either the whole old state or the whole
// new one: never TerminalAberto without its NOrdemInicial, never a file cut
// short.
TEST_F(DayState, AFailureAtAnyWriteLeavesTheOldStateOrTheNewOneWhole) {
  const std::string before = checkout->readFile("devstat.ini");
  bool completed = false;
  for (int skip = 0; skip < 50 && !completed; ++skip) {
    checkout->writeFile("devstat.ini", before);
    std::int32_t r = 0;
    int failed = 0;
    {
      kx::testing::FileFaults faults;
      faults.failWrites(1, 3, skip);
      r = send(ft::kOpenDay, 321);
      failed = faults.failedWrites();
    }
    const std::string after = checkout->readFile("devstat.ini");
    if (failed == 0) {
      completed = true;
      EXPECT_EQ(r, 0);
    }
    if (r == 0) {
      EXPECT_NE(after.find("NOrdemInicial=321"), std::string::npos) << "skip " << skip;
      EXPECT_NE(after.find("[FiscalTeste]\r\nTerminalAberto=1"), std::string::npos) << after;
      EXPECT_NE(after.find("[Outro Driver]\r\nTerminalAberto=1"), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, before) << "skip " << skip;
    }
    EXPECT_TRUE(strayFiles().empty()) << "skip " << skip;
  }
  EXPECT_TRUE(completed);
}

}  // namespace
}  // namespace fiscal_driver_test
