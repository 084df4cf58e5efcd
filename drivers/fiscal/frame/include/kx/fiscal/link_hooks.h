// A printer library's hooks wired to its driver: the library's long waits
// step through the driver's yield, and its error lines, trace lines and byte
// dumps go to the driver's log. Each library's hooks struct names only the
// hooks it calls; those it lacks are left out, and hooks of its own (a port
// reopen, say) are the driver's to add.
//
//   link_(kx::fiscal::DriverLinkHooks<LinkHooks>(*this))
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/fiscal/driver.h"

namespace kx::fiscal {

template <class Hooks>
Hooks DriverLinkHooks(FiscalDriver& driver) {
  Hooks hooks;
  if constexpr (requires { hooks.yield; }) {
    hooks.yield = [&driver](std::uint32_t* deadline, int set) {
      return driver.yield(deadline, set);
    };
  }
  if constexpr (requires { hooks.error; }) {
    hooks.error = [&driver](const char* line) { driver.logError("%s", line); };
  }
  if constexpr (requires { hooks.trace; }) {
    hooks.trace = [&driver](const char* line) { driver.logTrace("%s", line); };
  }
  if constexpr (requires { hooks.dump; }) {
    hooks.dump = [&driver](const char* title, const std::uint8_t* bytes, std::size_t count) {
      driver.dumpBytes(bytes, static_cast<int>(count), title);
    };
  }
  return hooks;
}

}  // namespace kx::fiscal
