// The texts of log lines. Every step writes into a fixed buffer and cuts
// what does not fit: a long tag, title or text never runs past it.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/dates.h"

namespace kx::kxaux::logs {

// "[hh:mm:ss][tag] " followed by the caller's printf text, cut to `size` - 1
// characters. Returns the length written (a NUL follows).
std::size_t formatLine(char* buffer, std::size_t size, const REGHORA& now, const char* tag,
                       const char* format, std::va_list args);

// The header of a hex dump: "[hh:mm:ss][tag] %05d title ".
std::size_t formatDumpHeader(char* buffer, std::size_t size, const REGHORA& now, const char* tag,
                             int count, const char* title);

// One dump line of up to 16 bytes at `offset`: "%04X: ", the bytes as "%02X "
// (three blanks past the end) with "- " after the eighth, then the bytes as
// characters (32..126 as themselves, others '.', blanks past the end).
inline constexpr std::size_t kDumpLineSize = 96;
std::size_t formatDumpLine(char* buffer, std::uint32_t offset, const std::uint8_t* bytes,
                           std::size_t count);

}  // namespace kx::kxaux::logs
