// Number text without the C locale: the library's texts use '.' and plain
// digits whatever locale a host or a GUI toolkit sets, and print the same on
// every platform and run time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::kxaux {

// Room for any finite double printed with up to kMaxFixedDecimals decimals.
inline constexpr int kMaxFixedDecimals = 100;
inline constexpr std::size_t kFixedTextSize = 1 + 309 + 1 + kMaxFixedDecimals + 1;

// "%.*f" of a finite value: the exact binary value rounded to `decimals`
// (clamped to 0..kMaxFixedDecimals), with an exact tie rounded away from zero
// as amounts are everywhere else in the library. A value that prints as zero
// has no sign. Non-finite values print as zero. Writes a NUL-terminated text
// into `out` (at least kFixedTextSize bytes) and returns its length.
std::size_t formatFixed(char* out, double value, int decimals);

// atof of the first `length` characters (stopping at a NUL): leading blanks,
// an optional sign, digits with an optional '.', an optional exponent. Text
// that is not a number, and a number beyond the range of a double, gives 0.
double parseDouble(const char* text, std::size_t length);

// atol of the first `length` characters (stopping at a NUL), saturated to the
// 32-bit range as the Windows run time does.
std::int32_t parseLong(const char* text, std::size_t length);

// strnlen for texts that may be null (a null text is empty).
std::size_t boundedLength(const char* text, std::size_t limit);

}  // namespace kx::kxaux
