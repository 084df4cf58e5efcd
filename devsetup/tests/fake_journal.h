// A checkout folder for the driver manager's tests: the fake modules, a
// korvanix.ini and kxdrv.inf from the test's text, and kxaux32's three
// paths pointed at the folder; plus readers of what the modules journaled
// and of the error log.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kx/testing/checkout_fixture.h"

namespace kx::devsetup::test {

// One journaled DriverProc call.
struct Call {
  std::string module;
  std::uint32_t id = 0;
  std::uint32_t message = 0;
  std::string p1;
  std::string p2;
};

class InstallerFolder : public ::testing::Test {
 protected:
  // Makes the folder with `korvanixIni` and, when not empty, `kxdrvInf`.
  void make(const std::string& korvanixIni, const std::string& kxdrvInf = {});
  void SetUp() override { make("[Drivers]\r\n"); }

  kx::testing::CheckoutFixture& folder() { return *folder_; }
  // The folder in the Windows form, ending in a backslash.
  std::string windowsFolder() const { return folder_->windowsFolder(); }

  // Every call journaled since the last take, in order.
  std::vector<Call> takeCalls();
  // The messages of `calls`, in order.
  using Messages = std::vector<std::uint32_t>;
  static std::vector<std::uint32_t> messages(const std::vector<Call>& calls);
  // The manager's error-log lines written since the folder was made.
  std::vector<std::string> errorLines() const;
  // A key of korvanix.ini as the file holds it now ("" when missing).
  std::string setupValue(const char* section, const char* key) const;
  // Copies a test module under another name into the folder.
  void copyModule(const std::string& from, const std::string& to);

 private:
  std::unique_ptr<kx::testing::CheckoutFixture> folder_;
  std::size_t journalTaken_ = 0;
  std::size_t errorsSeen_ = 0;
};

}  // namespace kx::devsetup::test
