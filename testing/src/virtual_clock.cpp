/*
 * Keeps a tick and a wall time that move only when told to, so that timing can be tested without
 * waiting. advance() moves both together and runs the alarms set with at() as their ticks come;
 * sleep() and, if a step is set, read() go through it. Clocks nest: a new one becomes current and
 * its destructor brings back the previous one, so they must be destroyed in reverse order.
 */
#include "kx/testing/virtual_clock.h"

#include <algorithm>

#include "kx/platform/calendar_days.h"

namespace kx::testing {
namespace {

VirtualClock* installed = nullptr;

// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysBefore1970 = 134774;

kx::platform::CalendarTime civilFromMs(std::uint64_t ms) {
  const std::int64_t days = static_cast<std::int64_t>(ms / 86400000u);
  std::uint64_t rest = ms % 86400000u;
  const kx::platform::CivilDate date = kx::platform::civilFromDays(days - kDaysBefore1970);
  kx::platform::CalendarTime c;
  c.year = static_cast<std::uint16_t>(date.year);
  c.month = static_cast<std::uint16_t>(date.month);
  c.day = static_cast<std::uint16_t>(date.day);
  c.hour = static_cast<std::uint16_t>(rest / 3600000u);
  rest %= 3600000u;
  c.minute = static_cast<std::uint16_t>(rest / 60000u);
  rest %= 60000u;
  c.second = static_cast<std::uint16_t>(rest / 1000u);
  c.milliseconds = static_cast<std::uint16_t>(rest % 1000u);
  c.dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  return c;
}

std::uint64_t msFromCivil(const kx::platform::CalendarTime& c) {
  const std::int64_t days = kx::platform::daysFromCivil(c.year, c.month, c.day) + kDaysBefore1970;
  return static_cast<std::uint64_t>(days) * 86400000u + c.hour * 3600000u + c.minute * 60000u +
         c.second * 1000u + c.milliseconds;
}

}  // namespace

VirtualClock::VirtualClock(std::uint32_t startTick, kx::platform::CalendarTime wall)
    : tick_(startTick), wallMs_(msFromCivil(wall)), previous_(installed) {
  installed = this;
}

VirtualClock::~VirtualClock() { installed = previous_; }

VirtualClock* VirtualClock::current() { return installed; }

void VirtualClock::setWall(const kx::platform::CalendarTime& wall) { wallMs_ = msFromCivil(wall); }

kx::platform::CalendarTime VirtualClock::wall() const { return civilFromMs(wallMs_); }

kx::platform::CalendarTime VirtualClock::utc() const {
  const std::int64_t offsetMs = static_cast<std::int64_t>(utcOffsetMinutes_) * 60000;
  // The offset is local time minus UTC: at -180 minutes, a wall time of 12:00 gives 15:00.
  return civilFromMs(static_cast<std::uint64_t>(static_cast<std::int64_t>(wallMs_) - offsetMs));
}

void VirtualClock::at(std::uint32_t tick, std::function<void()> action) {
  alarms_.push_back(Alarm{tick, nextOrder_++, std::move(action)});
}

void VirtualClock::onRead(std::function<void(std::uint32_t)> hook) { readHook_ = std::move(hook); }

void VirtualClock::runDue() {
  for (;;) {
    auto due = alarms_.end();
    for (auto it = alarms_.begin(); it != alarms_.end(); ++it) {
      // Signed differences keep the order right across a tick wrap. Among due alarms the earliest
      // wins, and equal ticks run in the order they were added.
      if (static_cast<std::int32_t>(tick_ - it->tick) < 0) continue;
      if (due == alarms_.end() || static_cast<std::int32_t>(it->tick - due->tick) < 0 ||
          (it->tick == due->tick && it->order < due->order)) {
        due = it;
      }
    }
    if (due == alarms_.end()) return;
    // The alarm is taken out before it runs, because its action may call at() and so invalidate
    // the iterator.
    auto action = std::move(due->action);
    alarms_.erase(due);
    action();
  }
}

void VirtualClock::advance(std::uint32_t milliseconds) {
  // A library's worker thread may pause while the test thread reads.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Step through alarms in order so each one sees the tick it asked for.
  while (milliseconds > 0) {
    std::uint32_t step = milliseconds;
    // Cuts the step at the nearest future alarm: from tick 100, advance(50) with an alarm at 130
    // moves 30, runs it, then moves 20.
    for (const Alarm& a : alarms_) {
      const auto ahead = static_cast<std::int32_t>(a.tick - tick_);
      if (ahead > 0 && static_cast<std::uint32_t>(ahead) < step)
        step = static_cast<std::uint32_t>(ahead);
    }
    tick_ += step;
    wallMs_ += step;
    milliseconds -= step;
    runDue();
  }
  // Lets advance(0) run alarms that are already due.
  runDue();
}

std::uint32_t VirtualClock::read() {
  // The mutex must be recursive, as advance() locks it again.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (stepPerRead_ != 0) advance(stepPerRead_);
  if (readHook_) readHook_(tick_);
  return tick_;
}

namespace {
// Counts sleep() per thread; plain advance() does not add to it.
thread_local std::uint64_t pausedHere = 0;
}  // namespace

void VirtualClock::sleep(std::uint32_t milliseconds) {
  pausedHere += milliseconds;
  advance(milliseconds);
}

std::uint64_t VirtualClock::pausedByThisThread() { return pausedHere; }

}  // namespace kx::testing
