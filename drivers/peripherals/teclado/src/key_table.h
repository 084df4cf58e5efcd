// A key table file compiled for the hook: per modifier combination, an index
// of the 255 key indexes (scan code, plus 0x80 for an extended key) and one
// block holding the key sequences one after the other.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kx::teclado {

// Modifier flags, as the sections are numbered.
enum : int { kShiftFlag = 1, kControlFlag = 2, kAltFlag = 4, kCombinations = 8 };

// Index entries.
inline constexpr std::uint32_t kNotMapped = 0;
inline constexpr std::uint32_t kSwallow = 0xFFFF;
// Block entries: virtual key in bits 0-7, extended key in bit 8; 0 ends a sequence.
inline constexpr std::uint32_t kExtendedEntry = 0x100;
inline constexpr std::size_t kBlockEntries = 2048;
inline constexpr std::size_t kMaxValue = 255;
inline constexpr std::size_t kMaxKeyName = 19;
inline constexpr std::size_t kKeyListChars = 2048;

inline constexpr std::uint8_t kVkShift = 0x10;
inline constexpr std::uint8_t kVkControl = 0x11;
inline constexpr std::uint8_t kVkAlt = 0x12;

extern const char* const kSectionNames[kCombinations];

struct SectionTable {
  std::array<std::uint32_t, 256> index{};
  std::vector<std::uint32_t> block;  // position 0 unused
};

// Finds the key that types a character on the current layout: the virtual
// key in the low byte, 1 in the high byte when Shift is needed; -1 for none.
using KeyOfChar = std::function<std::int16_t(char)>;
// Where a compile or a load writes why it skipped something.
using TableLog = std::function<void(const std::string&)>;

// Compiles `text` into `out` (entries appended, no closing 0), using at most
// `room` entries. False when the text does not compile or does not fit.
bool compileSequence(const std::string& text, const KeyOfChar& keyOf, std::size_t room,
                     std::vector<std::uint32_t>& out, std::string* why);

// The named key of `name` (case-blind), or 0.
std::uint32_t namedKey(const std::string& name);

// The options and compiled sections of a table file.
struct KeyTable {
  bool repeatDisable = false;
  std::uint32_t numLockState = 0;
  std::array<SectionTable, kCombinations> sections;

  // Empty: nothing mapped.
  void clear();
  std::uint32_t lookup(int modifiers, std::uint8_t keyIndex) const {
    return sections[static_cast<std::size_t>(modifiers)].index[keyIndex];
  }
};

// Reads one value of a section of a profile file: a function so the table
// loads from any profile reader.
using ProfileRead = std::function<std::string(const char* section, const char* key,
                                              const char* defaultValue, std::size_t size)>;

enum class TableCheck { kAccepted, kInvalid, kSerial };

// Checks Id and KeyboardType.
TableCheck checkTable(const ProfileRead& read);
// Reads the options and compiles the eight sections into `table` (cleared
// first). Keys that do not compile stay unmapped with a log line.
void compileTable(const ProfileRead& read, const KeyOfChar& keyOf, KeyTable& table,
                  const TableLog& log);

}  // namespace kx::teclado
