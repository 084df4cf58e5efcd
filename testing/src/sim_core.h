// What the simulated serial printers share around their own frames: the tick
// they read, the actions they plan on the virtual clock, their hold on the
// wire, the faults a test arms on them and the tallies a test reads back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kx/platform/clock.h"
#include "kx/testing/serial_link.h"

namespace kx::testing::sim {

// The fault that counts the requests of every command.
inline constexpr int kAnyCommand = -1;

// The virtual clock's tick; 0 while no clock is installed.
std::uint32_t NowTick();

// Actions planned on the virtual clock; those still due once their owner is
// gone are dropped. Without a clock nothing is planned.
class Later {
 public:
  Later() = default;
  ~Later() { *alive_ = false; }
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;

  void operator()(std::uint32_t ms, std::function<void()> action);

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A span in which the printer takes no bytes: its power off, its line
// dropped, or deaf while it babbles.
class Outage {
 public:
  void start(std::uint32_t ms) {
    on_ = true;
    until_ = NowTick() + ms;
  }
  // True while the span lasts at `now`; once it has passed the printer
  // listens again.
  bool holds(std::uint32_t now) {
    if (on_ && !kx::platform::tickReached(now, until_)) return true;
    on_ = false;
    return false;
  }

 private:
  bool on_ = false;
  std::uint32_t until_ = 0;
};

// Every byte the driver puts on the link goes to the handler while this lives.
class WireHook {
 public:
  WireHook(SerialLink& link, SerialLink::WireHandler handler) : link_(link) {
    link_.onWire(std::move(handler));
  }
  ~WireHook() { link_.onWire(nullptr); }
  WireHook(const WireHook&) = delete;
  WireHook& operator=(const WireHook&) = delete;

 private:
  SerialLink& link_;
};

// The faults a test armed: each watches one command (or any), starts firing
// at its `occurrence`-th request and fires for `times` requests.
template <class FaultT>
class ArmedFaults {
 public:
  using Kind = decltype(FaultT::kind);
  struct Armed {
    FaultT fault;
    unsigned seen = 0;
    unsigned left = 0;
    bool firing = false;
  };

  void arm(const FaultT& fault) { arm(fault, fault.times); }
  void arm(const FaultT& fault, unsigned times) { armed_.push_back(Armed{fault, 0, times, false}); }
  void clear() { armed_.clear(); }

  // A new request of `command` reaches the printer: it counts for the faults
  // that watch it, and those whose turn it is fire for this request alone.
  void count(int command) {
    for (Armed& a : armed_) {
      a.firing = false;
      if (a.fault.command != kAnyCommand && a.fault.command != command) continue;
      if (a.left == 0) continue;
      if (++a.seen >= a.fault.occurrence) {
        a.firing = true;
        --a.left;
      }
    }
  }

  // The fault of this kind firing for the request at hand, if any.
  Armed* firing(Kind kind) {
    for (Armed& a : armed_) {
      if (a.firing && a.fault.kind == kind) return &a;
    }
    return nullptr;
  }

  auto begin() { return armed_.begin(); }
  auto end() { return armed_.end(); }

 private:
  std::vector<Armed> armed_;
};

// How many journal lines start with `prefix`.
std::size_t CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

// How many of the requests of `command` the printer ran.
template <class RequestT>
unsigned TimesRun(const std::vector<RequestT>& requests, unsigned command) {
  unsigned n = 0;
  for (const RequestT& r : requests) n += r.command == command && r.ran;
  return n;
}

}  // namespace kx::testing::sim
