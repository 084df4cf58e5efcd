/*
 * Converts names between the UTF-8 of zip entries and Windows-1252, and decides which plain file
 * name an entry may install under. installedName drops the entry's folders, converts the last
 * component with utf8ToCp1252 and then refuses names Windows would not keep as an ordinary file.
 * Case is folded for ASCII letters alone, both for device names and in sameFileName. The functions
 * share no state beyond the constant table.
 */
#include "kx/upgrader/entry_names.h"

#include <cstdint>

namespace kx::upgrader {
namespace {

// Code points of Windows-1252's bytes 0x80 to 0x9F (0: unassigned).
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows reserves these names whatever the extension, so only the part before the first dot
// counts, without trailing spaces: "nul.txt" and "com1 .dll" are both devices.
bool isDevice(std::string_view name) {
  std::string stem;
  for (char c : name.substr(0, name.find('.'))) stem += upper(c);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
      stem == "CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

// False when a sequence is malformed or a character has no Windows-1252 byte; *out then holds the
// part converted so far. For example E2 82 AC builds 0x2, 0x82, then 0x20AC, which is kHigh[0] and
// becomes byte 0x80.
bool utf8ToCp1252(std::string_view utf8, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = 0;
    std::size_t length = 0;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      length = 3;
    } else {
      return false;  // beyond the Basic Multilingual Plane, or malformed
    }
    // A sequence cut off by the end of the text must not be read past it.
    if (i + length > utf8.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    i += length;
    // These code points equal their bytes. 0x80 to 0x9F are left out, as those bytes mean other
    // characters here and must be found in the table.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      *out += static_cast<char>(code);
      continue;
    }
    bool found = false;
    for (int k = 0; k < 32 && !found; ++k) {
      if (kHigh[k] != 0 && kHigh[k] == code) {
        *out += static_cast<char>(0x80 + k);
        found = true;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::string cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  for (char ch : cp1252) {
    const auto byte = static_cast<unsigned char>(ch);
    std::uint32_t code = byte;
    // An unassigned byte becomes U+FFFD, which utf8ToCp1252 refuses, so such a name does not
    // survive the way back.
    if (byte >= 0x80 && byte < 0xA0) code = kHigh[byte - 0x80] != 0 ? kHigh[byte - 0x80] : 0xFFFD;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // Two bytes carry 5 and 6 bits: 0xE9 gives C3 A9.
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

bool isFolderEntry(std::string_view utf8Name) {
  return !utf8Name.empty() && (utf8Name.back() == '/' || utf8Name.back() == '\\');
}

// Gives the name a file entry installs under: "bin/kx.dll" becomes "kx.dll". *name may have been
// written even when the result is false.
bool installedName(std::string_view utf8Name, std::string* name) {
  const auto cut = utf8Name.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? utf8Name : utf8Name.substr(cut + 1);
  // Every component is looked at: "../x.dll" flattens to x.dll but says the
  // packager meant another place.
  std::size_t start = 0;
  // The bound includes the size itself so that an empty last component is looked at too; the next
  // start then lies past the end and stops the loop.
  while (start <= utf8Name.size()) {
    std::size_t end = utf8Name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = utf8Name.size();
    if (utf8Name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  if (!utf8ToCp1252(last, name) || name->empty() || *name == "." || *name == "..") return false;
  for (char c : *name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
  }
  // Windows drops a trailing dot or space, so the file would land under a different name from the
  // one checked.
  if (name->back() == '.' || name->back() == ' ') return false;
  return !isDevice(*name);
}

// Accented letters must match exactly, since only a to z are folded.
bool sameFileName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace kx::upgrader
