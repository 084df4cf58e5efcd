// kxhost's scale and reader modes: a scale or reader driver module opened as
// the front-end opens it, enabled and polled on the real clock, one line of
// output per change (scale: status and weight; reader: each code read). A
// technician tries a driver this way against a device, or against periphsim
// on a pty.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

namespace kx::testing {

// Opens the scale driver, enables it and polls the weight every 100 ms until
// it is stable or `seconds` pass; then disables and closes it. 0 when a
// stable weight was read, 1 when not, 2 when the module or port failed.
int runScaleModule(const std::string& modulePath, std::uint32_t seconds, std::ostream& out);

// Opens the reader driver, enables it and prints every code read for
// `seconds`; then closes it. 0 when at least one code was read, 1 when none,
// 2 when the module or port failed.
int runReaderModule(const std::string& modulePath, std::uint32_t seconds, std::ostream& out);

}  // namespace kx::testing
