// securepad.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, over a sitpin32.dll placed beside it: the test kit's
// stand-in, or the real one with the stand-in pad library. The Windows
// folder (ppvisa.ini) and drive C: (the pad library's call log) are
// folders of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/peripherals/pinpad.h"
#include "kx/platform/fs.h"
#include "kx/platform/library.h"
#include "kx/platform/path.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/module_host.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/standins/ppw32_standin.h"
#include "kx/testing/standins/sitpin32_standin.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace securepad_test {

using kx::testing::param;
using namespace kx::testing::standins;

struct PadSetup {
  // The stand-in interface library variant ("sitpin32", "sitpin32_no_SEObtemSenha"),
  // or empty for the real sitpin32.dll over the stand-in pad library.
  std::string sitpin = "sitpin32";
  bool withLibrary = true;
  std::string korvanixIni = "";
};

class PadTest : public ::testing::Test {
 protected:
  // Starts without a ppvisa.ini, or with `ppvisaText` as ppvisa.ini.
  void start(const PadSetup& pad = {}, const std::string& ppvisaText = "") {
    windows_.makeFolder("w");
    drive_.makeFolder("tmp");
    winDir_.emplace("KX_WINDIR", windows_.nativePath("w"));
    driveC_.emplace("KX_DRIVE_C", drive_.native());
    // On Windows the folder is the system's own (the test prefix's).
    std::error_code ec;
    std::filesystem::remove(ppvisaFile(), ec);
    if (!ppvisaText.empty()) {
      std::ofstream(ppvisaFile(), std::ios::binary) << ppvisaText;
    }
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = pad.korvanixIni;
    setup.stagedFiles = {"securepad.d32"};
    if (pad.withLibrary) {
      if (pad.sitpin.empty()) {
        setup.stagedFiles.push_back("sitpin32.dll");
        setup.testModules = {"ppw32/ppw32.dll"};
      } else {
        setup.testModules = {pad.sitpin + "/sitpin32.dll"};
      }
    }
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
    real_ = pad.sitpin.empty();
    // The pad library's call log is on the current drive: on Windows, the
    // checkout's.
    if (previousFolder_.empty()) previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(checkout->folder());
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("securepad.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("PinPad"));
  }
  void TearDown() override {
    if (host) host->finish();
    host.reset();
    for (auto* lib : held_) kx::platform::freeLibrary(lib);
    held_.clear();
    if (!previousFolder_.empty()) std::filesystem::current_path(previousFolder_);
  }

  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0) {
    return host->send(message, p1, p2);
  }
  // The stand-in interface library's script (the module's copy).
  SitpinStandinState* sitpin() {
    auto* lib = hold("sitpin32.dll");
    auto get =
        reinterpret_cast<SitpinStandinProc>(kx::platform::libraryProc(lib, kSitpinStandinExport));
    return get != nullptr ? get() : nullptr;
  }
  // The stand-in pad library's script (behind the real sitpin32).
  PpwStandinState* ppw() {
    auto* lib = hold("ppw32.dll");
    auto get = reinterpret_cast<PpwStandinProc>(kx::platform::libraryProc(lib, kPpwStandinExport));
    return get != nullptr ? get() : nullptr;
  }
  std::string errorText(std::int32_t size = 200) {
    std::string buffer(static_cast<std::size_t>(size < 0 ? 8 : size) + 8, '#');
    const std::int32_t n = send(DrvPINPAD_TextoErro, param(buffer.data()), size);
    return buffer.substr(0, static_cast<std::size_t>(n < 0 ? 0 : n));
  }
  std::int32_t errorCode() {
    std::int32_t code = -99;
    send(DrvPINPAD_CodigoErro, param(&code));
    return code;
  }
  std::string ppvisa() const {
    std::ifstream in(ppvisaFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string ppvisaFile() {
    std::string native;
    kx::platform::nativePath((kx::platform::windowsFolder() + "ppvisa.ini").c_str(), &native);
    return native;
  }
  const kx::testing::TempFolder& drive() const { return drive_; }
  const kx::testing::TempFolder& windowsFolder() const { return windows_; }

  kx::testing::VirtualClock clock;
  kx::testing::TempFolder windows_;
  kx::testing::TempFolder drive_;
  std::optional<kx::testing::ScopedEnv> winDir_;
  std::optional<kx::testing::ScopedEnv> driveC_;
  std::unique_ptr<kx::testing::CheckoutFixture> checkout;
  std::unique_ptr<kx::testing::ModuleHost> host;
  bool real_ = false;
  std::filesystem::path previousFolder_;

 private:
  kx::platform::LibraryHandle hold(const char* name) {
    auto* lib = kx::platform::loadLibrary(checkout->windowsPath(name).c_str());
    if (lib != nullptr) held_.push_back(lib);
    return lib;
  }
  std::vector<kx::platform::LibraryHandle> held_;
};

}  // namespace securepad_test
