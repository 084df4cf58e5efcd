// Reading the fields of a fixed-record line into the front-end's records.
// Every text is cut to the room of its output and NUL-terminated.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::data {

// The characters copied, trailing blanks cut.
void textField(char* out, std::size_t room, const char* line, int position, int width);
// Leading '0' and blank characters skipped, the rest copied.
void codeField(char* out, std::size_t room, const char* line, int position, int width);
// A code field of at most 20 characters read as a decimal integer.
std::int32_t numberField(const char* line, int position, int width);
// Digits whose last `decimals` are the fraction.
double valueField(const char* line, int position, int width, int decimals);
// One character minus '0'.
inline std::uint8_t digitField(const char* line, int position) {
  return static_cast<std::uint8_t>(line[position] - '0');
}

template <std::size_t N>
void textField(char (&out)[N], const char* line, int position, int width) {
  textField(out, N, line, position, width);
}
template <std::size_t N>
void codeField(char (&out)[N], const char* line, int position, int width) {
  codeField(out, N, line, position, width);
}

// Copies a text into a caller's buffer of `room` bytes, cut to leave room
// for the NUL.
void copyText(char* out, std::size_t room, const char* text);

}  // namespace kx::data
