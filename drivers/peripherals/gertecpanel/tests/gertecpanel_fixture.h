// gertecpanel.d32 loaded from a checkout folder, with the stand-in
// Tec44Win.dll beside it reporting each call it gets.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "driver_fixture.h"
#include "kx/peripherals/display.h"
#include "kx/platform/library.h"
#include "kx/testing/standins/tec44win_standin.h"

namespace peripherals_test {

using namespace kx::testing::standins;

inline DRVPARAM at(int column, int row) { return (row << 16) | column; }

struct Call {
  Tec44Call call;
  std::int32_t row;
  std::int32_t column;
  std::string text;
  std::uint32_t tick;
  // The tick is left out, so an expected call built with tick 0 equals a recorded one; tests of
  // the pauses read the ticks themselves.
  bool operator==(const Call& o) const {
    return call == o.call && row == o.row && column == o.column && text == o.text;
  }
};
inline std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << "{" << c.call << "," << c.row << "," << c.column << ",\"" << c.text << "\"}";
}

inline Call go(int row, int column) { return {kTec44GoToXY, row, column, "", 0}; }
inline Call text(const std::string& t) { return {kTec44DispStr, 0, 0, t, 0}; }
inline Call ff() { return {kTec44FormFeed, 0, 0, "", 0}; }

class GertecPanelTest : public DriverTest {
 protected:
  void startWith(int model, bool queue, const std::string& standin = "tec44win") {
    startWithIni("[DiplayGertec]\r\nModelo=" + std::to_string(model) +
                     "\r\nUsarFila=" + (queue ? "1" : "0") + "\r\n",
                 standin);
  }
  // Over the stand-in Tec44Win.dll (none when `standin` is empty).
  void startWithIni(const std::string& ini, const std::string& standin = "tec44win") {
    // One checkout at a time: a checkout's end puts back what its start
    // changed in the process, which would undo a newer one's.
    host.reset();
    checkout.reset();
    kx::testing::CheckoutSetup setup;
    setup.korvanixIni = ini;
    setup.stagedFiles = {"gertecpanel.d32", "gertecusb.dll"};
    if (!standin.empty()) setup.testModules = {standin + "/Tec44Win.dll"};
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
    if (!standin.empty()) {
      // The test holds a library reference of its own, so state_ stays valid after the driver has
      // unloaded the library.
      tec44_ = kx::platform::loadLibrary(checkout->path("Tec44Win.dll").c_str());
      ASSERT_NE(tec44_, nullptr);
      auto get = reinterpret_cast<Tec44StandinProc>(
          kx::platform::libraryProc(tec44_, "Tec44StandinState"));
      ASSERT_NE(get, nullptr);
      state_ = get();
      state_->during = &GertecPanelTest::record;
      state_->context = this;
    }
    host = std::make_unique<kx::testing::ModuleHost>(checkout->path("gertecpanel.d32"));
    ASSERT_TRUE(host->loaded()) << host->error();
    ASSERT_TRUE(host->start("DisplayOperador"));
  }
  // Works on null pointers too, so a test that starts several checkouts can call it between them.
  // A parked worker is released before the callback is cut, and the library goes last because
  // state_ points into it.
  void TearDown() override {
    DriverTest::TearDown();
    if (state_ != nullptr) {
      release();
      state_->during = nullptr;
      state_->pauseMs = 0;
      state_ = nullptr;
    }
    if (tec44_ != nullptr) kx::platform::freeLibrary(tec44_);
    tec44_ = nullptr;
  }

  // Runs on the thread that made the library call. The call is listed before it is parked, so
  // waitCalls counts a held call too. The hold is used up by one call, and the wait gives up the
  // mutex, so the test can still read the list meanwhile.
  static void record(void* context, Tec44Call call, std::int32_t row, std::int32_t column,
                     const char* t) {
    auto* self = static_cast<GertecPanelTest*>(context);
    std::unique_lock<std::mutex> lock(self->mutex_);
    self->calls_.push_back({call, row, column, t != nullptr ? t : "", self->clock.now()});
    self->changed_.notify_all();
    if (self->holdNext_) {
      self->holdNext_ = false;
      self->held_ = true;
      self->changed_.notify_all();
      self->changed_.wait(lock, [self] { return !self->held_; });
    }
  }
  std::vector<Call> calls() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void clearCalls() {
    const std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }
  // Waits (bounded) until the worker made `count` calls.
  bool waitCalls(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // More calls than asked for also count as success, so a test that needs an exact list must
    // compare calls() afterwards.
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return calls_.size() >= count; });
  }
  void holdNextCall() {
    const std::lock_guard<std::mutex> lock(mutex_);
    holdNext_ = true;
  }
  bool waitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return held_; });
  }
  // Also cancels a hold that no call has met yet, so a later call cannot park with nobody left to
  // release it.
  void release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    holdNext_ = false;
    changed_.notify_all();
  }
  std::int32_t write(const char* t, int column, int row) {
    return send(DrvDISPLAY_Escreve, reinterpret_cast<DRVPARAM>(t), at(column, row));
  }

  Tec44Standin* state_ = nullptr;

 private:
  kx::platform::LibraryHandle tec44_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  // holdNext_ is the test's request, held_ means a call is parked now; both are guarded by mutex_.
  bool holdNext_ = false;
  bool held_ = false;
};

}  // namespace peripherals_test
