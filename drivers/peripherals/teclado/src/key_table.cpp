// A key table file read and compiled.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "key_table.h"

namespace kx::teclado {
namespace {

constexpr const char* kOptions = "Options";
constexpr std::size_t kIdChars = 127;
// A value read with room to tell that it was longer than the table allows.
constexpr std::size_t kValueProbe = 1024;

// A key name as a key index: hexadecimal, leading zeros allowed ("3B" and
// "03B" are the same key); 0 for anything else or out of 1..FF.
std::uint32_t keyIndexOf(const std::string& name) {
  if (name.empty()) return 0;
  std::uint32_t value = 0;
  for (char c : name) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    const int digit = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    value = value * 16 + static_cast<std::uint32_t>(digit);
    // Checked at each digit, so the value never passes 0xFFF and cannot overflow, however long the
    // name. "03B" goes 0, 3, 59.
    if (value > 0xFF) return 0;
  }
  return value;
}

// Splits at the NULs, skips empty pieces and accepts a last name without its NUL.
std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = list.find('\0', start);
    const std::size_t stop = end == std::string::npos ? list.size() : end;
    if (stop > start) names.push_back(list.substr(start, stop - start));
    start = stop + 1;
  }
  return names;
}

// The line is cut at 511 characters. A format with two %s simply leaves the third argument unused.
std::string format(const char* fmt, const char* a, const char* b, const char* c = "") {
  char line[512];
  std::snprintf(line, sizeof line, fmt, a, b, c);
  return line;
}

void compileSection(const ProfileRead& read, const char* section, const KeyOfChar& keyOf,
                    SectionTable& table, const TableLog& log) {
  const std::string list = read(section, nullptr, "", kKeyListChars);
  const std::vector<std::string> names = splitList(list);
  // The index stays all kNotMapped and the block empty, so lookup never gives a position into it.
  if (names.empty()) return;
  // A list cut by the reader comes back two short of the size, room for the two closing NULs, so
  // 2046 characters or more count as cut.
  if (list.size() + 2 >= kKeyListChars) {
    log(format("Tabela de teclado: lista de teclas de [%s] cortada em %s caracteres", section,
               "2048"));
  }
  // Indexed by key number, so "3B" and "03B" meet in one slot and the first listed wins. The
  // spelling is kept because the value is read by it; the pointers hold as long as names is not
  // changed.
  std::array<const std::string*, 256> nameOf{};
  for (const std::string& name : names) {
    const std::uint32_t index = keyIndexOf(name);
    if (index == 0) {
      log(format("Tabela de teclado: tecla %s de [%s] ignorada (fora de 1 a FF)",
                 name.substr(0, 32).c_str(), section));
    } else if (nameOf[index] != nullptr) {
      log(format("Tabela de teclado: tecla %s de [%s] repetida; vale %s",
                 name.substr(0, 32).c_str(), section, nameOf[index]->c_str()));
    } else {
      nameOf[index] = &name;
    }
  }
  table.block.reserve(kBlockEntries);
  table.block.push_back(0);  // position 0 means not mapped
  // Runs by key number, not in file order, so the highest numbers are the ones lost when the block
  // fills up.
  for (std::uint32_t index = 1; index <= 0xFF; ++index) {
    if (nameOf[index] == nullptr) continue;
    const std::string& name = *nameOf[index];
    // At 2046 entries one key and its 0 still fit; at 2047 the section is full.
    if (table.block.size() + 1 >= kBlockEntries) {  // no room for a key and its 0
      log(format("Tabela de teclado: [%s] cheia; tecla %s e seguintes sem mapeamento", section,
                 name.c_str()));
      break;
    }
    std::string value = read(section, name.c_str(), "", kValueProbe);
    if (value.size() > kMaxValue) {
      log(format("Tabela de teclado: valor da tecla %s de [%s] cortado em %s caracteres",
                 name.c_str(), section, "255"));
      value.resize(kMaxValue);
    }
    if (value.empty()) {
      // An empty value eats the key, unlike a missing one, which passes it on. 0xFFFF cannot be
      // mistaken for a position, as those stay below 2048.
      table.index[index] = kSwallow;
      continue;
    }
    // Taken before compiling, which moves the end of the block.
    const auto position = static_cast<std::uint32_t>(table.block.size());
    std::string why;
    // compileSequence leaves one entry of this room free, so the 0 pushed next keeps the block
    // within 2048. On failure the block is as before and the key stays unmapped.
    if (compileSequence(value, keyOf, kBlockEntries - table.block.size(), table.block, &why)) {
      table.block.push_back(0);
      table.index[index] = position;
    } else {
      log(format("Tabela de teclado: tecla %s de [%s] sem mapeamento: %s", name.c_str(), section,
                 why.c_str()));
    }
  }
  table.block.shrink_to_fit();
}

}  // namespace

// The order follows the modifier flags, since compileTable and the hook both use the flag sum as
// the section number.
const char* const kSectionNames[kCombinations] = {
    "Normal", "Shift",     "Control",     "Shift Control",
    "Alt",    "Shift Alt", "Control Alt", "Shift Control Alt"};

void KeyTable::clear() {
  repeatDisable = false;
  numLockState = 0;
  for (SectionTable& s : sections) {
    s.index.fill(kNotMapped);
    s.block = {};
  }
}

// The Id decides first: a wrong one is kInvalid whatever the type. A missing KeyboardType reads as
// 1 and is accepted.
TableCheck checkTable(const ProfileRead& read) {
  const std::string id = read(kOptions, "Id", "", kIdChars + 1);
  if (id != "Arquivo de Teclado PDV Windows" && id != "Arquivo de Teclado Korvanix") {
    return TableCheck::kInvalid;
  }
  const std::string type = read(kOptions, "KeyboardType", "1", 32);
  if (std::atoi(type.c_str()) == 5) return TableCheck::kSerial;
  return TableCheck::kAccepted;
}

void compileTable(const ProfileRead& read, const KeyOfChar& keyOf, KeyTable& table,
                  const TableLog& log) {
  // Needed first because compileSection writes only the keys it maps or swallows; old entries
  // would otherwise point into a replaced block.
  table.clear();
  // Only 1 turns this on; text that is no number reads as 0.
  table.repeatDisable = std::atoi(read(kOptions, "RepeatDisable", "0", 32).c_str()) == 1;
  table.numLockState =
      static_cast<std::uint32_t>(std::atoi(read(kOptions, "NumLockState", "0", 32).c_str()));
  for (int i = 0; i < kCombinations; ++i) {
    compileSection(read, kSectionNames[i], keyOf, table.sections[static_cast<std::size_t>(i)], log);
  }
}

}  // namespace kx::teclado
