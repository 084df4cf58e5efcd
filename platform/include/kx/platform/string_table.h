// A module's string table: numbered texts compiled in as data, looked up as
// LoadString does. A text a table lacks reads "???" where a text must show.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::platform {

struct StringEntry {
  std::uint32_t id;
  const char* text;  // Windows-1252
};

inline constexpr const char* kMissingString = "???";

class StringTable {
 public:
  constexpr StringTable() = default;
  template <std::size_t N>
  constexpr StringTable(const StringEntry (&entries)[N]) : entries_(entries), count_(N) {}
  constexpr StringTable(const StringEntry* entries, std::size_t count)
      : entries_(entries), count_(count) {}

  // The text of `id`, or null when the table has none.
  const char* find(std::uint32_t id) const;
  // The text of `id`, or `fallback`.
  const char* text(std::uint32_t id, const char* fallback = kMissingString) const;
  // LoadString: copies the text cut to size - 1 and terminated; returns the
  // length copied, 0 when the table has no such text (the buffer then holds
  // an empty text).
  std::uint32_t load(std::uint32_t id, char* buffer, std::uint32_t size) const;

 private:
  const StringEntry* entries_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace kx::platform
