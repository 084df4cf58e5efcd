// The port driver gnttec65 behind the keyboard-controller path: opened,
// started, installed from the library's own folder when missing.
#include <filesystem>
#include <fstream>
#include <optional>

#include "kx/platform/errors.h"
#include "kx/testing/temp_folder.h"
#include "tec65_fixture.h"

namespace kx::gertecusb::test {
namespace {

constexpr char kDriverFile[] = "gnttec65.sys";
const std::string kCreate = "create System32\\Drivers\\gnttec65.sys";

// The driver file beside the staged library; removed at the end.
class OwnDriverFile {
 public:
  explicit OwnDriverFile(const std::string& bytes)
      : path_(std::filesystem::path(stageFolder()) / kDriverFile) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~OwnDriverFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  OwnDriverFile(const OwnDriverFile&) = delete;
  OwnDriverFile& operator=(const OwnDriverFile&) = delete;

 private:
  std::filesystem::path path_;
};

class PortDriverTest : public Tec65Test {
 protected:
  void SetUp() override {
    // A driver file in the current folder: never the one installed.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(current.native());
    current.write(kDriverFile, "planted");
  }
  void TearDown() override {
    Tec65Test::TearDown();
    std::filesystem::current_path(saved_);
  }
  // Opens off USB; true when a byte reached the controller afterwards.
  bool openAndSend() {
    open(false);
    tec.FormFeed();
    return !controller.bytes().empty();
  }
  std::string installedFile() const {
    return portDriver.driversFolder().exists(kDriverFile)
               ? portDriver.driversFolder().read(kDriverFile)
               : "";
  }

  kx::testing::TempFolder current;

 private:
  std::filesystem::path saved_;
};

TEST_F(PortDriverTest, ARunningDriverIsOpenedAndStoppedAtClose) {
  EXPECT_TRUE(openAndSend());
  EXPECT_EQ(portDriver.calls(), (std::vector<std::string>{"open"}));
  EXPECT_EQ(portDriver.openDevices(), 1);
  tec.CloseTec65();
  EXPECT_EQ(portDriver.calls(), (std::vector<std::string>{"open", "stop"}));
  EXPECT_EQ(portDriver.openDevices(), 0);
}

TEST_F(PortDriverTest, AStoppedDriverIsStarted) {
  portDriver.setRunning(false);
  EXPECT_TRUE(openAndSend());
  EXPECT_EQ(portDriver.calls(), (std::vector<std::string>{"open", "start", "open"}));
}

TEST_F(PortDriverTest, AMissingDriverIsInstalledFromTheLibrarysFolder) {
  portDriver.uninstall();
  const OwnDriverFile own("own");
  EXPECT_TRUE(openAndSend());
  EXPECT_EQ(portDriver.calls(),
            (std::vector<std::string>{"open", "start", kCreate, "start", "open"}));
  EXPECT_EQ(installedFile(), "own");
}

// A file already in the system's driver folder is someone's: it stays.
TEST_F(PortDriverTest, AFileInTheDriverFolderIsNeverReplaced) {
  portDriver.uninstall();
  portDriver.driversFolder().write(kDriverFile, "theirs");
  const OwnDriverFile own("own");
  EXPECT_TRUE(openAndSend());
  EXPECT_EQ(installedFile(), "theirs");
  EXPECT_TRUE(portDriver.installed());
}

// Each step that fails leaves the keyboard-controller path without a way
// to the ports: nothing is sent, and no service points at a missing file.
TEST_F(PortDriverTest, FailuresLeaveThePathSendingNothing) {
  using Step = kx::testing::FakePortDriver::Step;
  struct Case {
    const char* name;
    bool ownFile;
    Step step;
    std::uint32_t error;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"no file anywhere but the current folder", false, Step::kOpen, 0, {"open", "start"}},
      {"create refused",
       true,
       Step::kCreate,
       kx::platform::kErrAccessDenied,
       {"open", "start", kCreate}},
      {"start refused",
       true,
       Step::kStart,
       kx::platform::kErrAccessDenied,
       {"open", "start", kCreate, "start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kx::testing::FakePortDriver driver;
    driver.uninstall();
    if (c.error != 0) driver.fail(c.step, c.error);
    std::optional<OwnDriverFile> own;
    if (c.ownFile) own.emplace("own");
    controller.clearBytes();
    ASSERT_EQ(tec.OpenTec65(), 0);
    tec.FormFeed();
    tec.DispStr("x");
    EXPECT_TRUE(controller.bytes().empty());
    EXPECT_EQ(driver.calls(), c.calls);
    EXPECT_EQ(driver.openDevices(), 0);
    if (!c.ownFile) {
      EXPECT_FALSE(driver.installed());
      EXPECT_FALSE(driver.driversFolder().exists(kDriverFile));
    }
    tec.CloseTec65();
  }
}

}  // namespace
}  // namespace kx::gertecusb::test
