/*
 * Installs a fixed list of driver classes through the driver manager library before the day's
 * ordinary steps. The opening first loads two libraries and looks up one exported function, then
 * calls that function once for each class. The function pointer is the state the steps share:
 * while it is null, an install step fails with a message instead of calling it. The library
 * handles belong to the lane and are released in its destructor.
 */
#include "kx/testing/day/installer_lane.h"

#include <cstdint>

#include "kx/platform/library.h"

#ifndef KX_DRVDAY_LIBRARY
#define KX_DRVDAY_LIBRARY ""
#endif

namespace kx::testing::day {
namespace {

// The classes whose drivers are staged, in the installer's list order.
constexpr const char* kClasses[] = {"ImpressoraDeCupom", "LeitoraDeBarras", "BalancaDeCaixa",
                                    "LogTerminal",       "DadosDoTerminal", "CMC7"};

using InstallFirstDriver = std::int32_t (*)(const char* classKey, char* report, std::int32_t size);

// Not copyable, because two lanes holding the same handles would both free them.
class InstallerLane final : public Lane {
 public:
  explicit InstallerLane(std::string folder) : folder_(std::move(folder)) {}
  ~InstallerLane() override {
    // The manager goes first because it binds to the kxaux library, which therefore has to stay
    // loaded until the manager is gone.
    if (manager_ != nullptr) kx::platform::freeLibrary(manager_);
    if (kxaux_ != nullptr) kx::platform::freeLibrary(kxaux_);
  }
  InstallerLane(const InstallerLane&) = delete;
  InstallerLane& operator=(const InstallerLane&) = delete;

  std::vector<Step> opening() override {
    std::vector<Step> steps;
    steps.push_back({"devsetup", "load the driver manager", [this] { return load(); }});
    for (const char* key : kClasses) {
      // key is captured by value. It points to a string literal, so it remains valid after the
      // loop; a reference to the loop variable would not.
      steps.push_back(
          {"devsetup", std::string("install ") + key, [this, key] { return install(key); }});
    }
    return steps;
  }
  // Empty because the work of this lane is done in opening().
  std::vector<Step> steps() override { return {}; }

 private:
  // The checkout folder's kxaux32 first, so the manager binds that copy and
  // works on this folder.
  Outcome load() {
    const std::string kxaux = folder_ + "kxaux32.dll";
    kxaux_ = kx::platform::loadLibrary(kxaux.c_str());
    // An early return here or below leaves the handles loaded so far in the members, and the
    // destructor frees those that are not null.
    if (kxaux_ == nullptr) return Outcome::failed("cannot load " + kxaux);
    manager_ = kx::platform::loadLibrary(KX_DRVDAY_LIBRARY);
    if (manager_ == nullptr)
      return Outcome::failed(std::string("cannot load ") + KX_DRVDAY_LIBRARY);
    // The compiler can't check this cast, so InstallFirstDriver must match the exported function's
    // parameters, return type and calling convention.
    install_ = reinterpret_cast<InstallFirstDriver>(
        kx::platform::libraryProc(manager_, "KxDayInstallFirstDriver"));
    if (install_ == nullptr) return Outcome::failed("no KxDayInstallFirstDriver");
    return Outcome::passed("kxdrvday.dll");
  }

  Outcome install(const char* key) {
    if (install_ == nullptr) return Outcome::failed("the driver manager is not loaded");
    // Zeroed so that the report reads as an empty text if the function writes nothing into it.
    char report[256] = {};
    const std::int32_t result = install_(key, report, sizeof report);
    // The sign selects the outcome: 0 means no driver was offered, a negative result is a failed
    // change, and a positive one passes with the report as its text.
    if (result == 0) return Outcome::failed("kxdrv.inf offers no staged driver");
    if (result < 0) return Outcome::failed(std::string("the change failed: ") + report);
    return Outcome::passed(report);
  }

  std::string folder_;
  kx::platform::LibraryHandle kxaux_ = nullptr;
  kx::platform::LibraryHandle manager_ = nullptr;
  // Points into the library behind manager_, so it may be called only while that library is
  // loaded.
  InstallFirstDriver install_ = nullptr;
};

}  // namespace

std::unique_ptr<Lane> makeInstallerLane(const std::string& folder) {
  return std::make_unique<InstallerLane>(folder);
}

}  // namespace kx::testing::day
