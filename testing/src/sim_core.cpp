/*
 * Ties the simulated printers to whichever virtual clock is current and counts journal lines by
 * prefix.
 */
#include "sim_core.h"

#include "kx/testing/virtual_clock.h"

namespace kx::testing::sim {

std::uint32_t NowTick() {
  VirtualClock* clock = VirtualClock::current();
  return clock != nullptr ? clock->now() : 0;
}

void Later::operator()(std::uint32_t ms, std::function<void()> action) {
  VirtualClock* clock = VirtualClock::current();
  if (clock == nullptr) return;
  // The clock may keep the action longer than its owner lives. The weak reference lets it see that
  // the owner is gone, so an action may use its owner freely.
  std::weak_ptr<bool> guard = alive_;
  clock->at(clock->now() + ms, [guard, action = std::move(action)] {
    if (auto token = guard.lock(); token && *token) action();
  });
}

std::size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace kx::testing::sim
