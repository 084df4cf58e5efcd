// A virtual clock for the whole test process. While installed, every copy of
// the platform layer (the test program's and each loaded module's) reads its
// tick counter and wall clock from here, and a pause only moves time forward.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "kx/platform/file.h"

namespace kx::testing {

class VirtualClock {
 public:
  // Installs itself; tick counter starts at `startTick`, wall clock at `wall`.
  explicit VirtualClock(std::uint32_t startTick = 1000,
                        kx::platform::CalendarTime wall = {2026, 12, 17, 10, 0, 0, 0, 4});
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  std::uint32_t now() const {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return tick_;
  }
  // Moves ticks and wall clock forward, running due alarms in order.
  void advance(std::uint32_t milliseconds);
  // Sets the wall clock (local time).
  void setWall(const kx::platform::CalendarTime& wall);
  kx::platform::CalendarTime wall() const;
  // The zone: local time minus UTC in minutes, 0 unless set. The platform's
  // UTC clock reads the wall clock minus this offset.
  void setUtcOffsetMinutes(int minutes) { utcOffsetMinutes_ = minutes; }
  kx::platform::CalendarTime utc() const;

  // Called (once) when the tick counter reaches `tick`: simulators use it to
  // answer "later". Alarms run inside advance(), in tick order.
  void at(std::uint32_t tick, std::function<void()> action);
  // Called every time the clock is read, with the current tick: lets a
  // simulator move while a driver polls. Only one hook; null clears it.
  void onRead(std::function<void(std::uint32_t)> hook);

  // Every read of the tick counter advances time by this much (models the
  // time a spinning wait spends). Default 1 ms so spins always terminate.
  void setStepPerRead(std::uint32_t milliseconds) { stepPerRead_ = milliseconds; }

  // Used by the platform seam.
  std::uint32_t read();
  void sleep(std::uint32_t milliseconds);

  static VirtualClock* current();
  // Milliseconds the calling thread has paused on virtual clocks so far: the
  // time a call would have taken its caller, where other threads' pauses
  // move the same clock.
  static std::uint64_t pausedByThisThread();

 private:
  std::uint32_t tick_;
  std::uint64_t wallMs_;  // milliseconds since 1601-01-01, local
  std::uint32_t stepPerRead_ = 1;
  int utcOffsetMinutes_ = 0;
  struct Alarm {
    std::uint32_t tick;
    std::uint64_t order;
    std::function<void()> action;
  };
  std::vector<Alarm> alarms_;
  std::uint64_t nextOrder_ = 0;
  std::function<void(std::uint32_t)> readHook_;
  VirtualClock* previous_;
  mutable std::recursive_mutex mutex_;
  void runDue();
};

}  // namespace kx::testing
