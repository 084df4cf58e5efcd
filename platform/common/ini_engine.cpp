#include "ini_engine.h"

#include <algorithm>
#include <array>

#include "copy_terminated.h"

namespace kx::platform::ini {
namespace {

constexpr std::array<char, 256> makeFoldTable() {
  std::array<char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<char>(c + 32);
  // Windows-1252 letters with an accent or outside ASCII: À..Þ (but ×), Š Œ Ž Ÿ.
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) table[c] = static_cast<char>(c + 32);
  }
  table[0x8A] = static_cast<char>(0x9A);
  table[0x8C] = static_cast<char>(0x9C);
  table[0x8E] = static_cast<char>(0x9E);
  table[0x9F] = static_cast<char>(0xFF);
  return table;
}
constexpr std::array<char, 256> kFold = makeFoldTable();

inline char fold(char c) { return kFold[static_cast<unsigned char>(c)]; }

std::uint32_t hashName(std::string_view name, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ (seed * 16777619u);
  for (char c : name) {
    h ^= static_cast<unsigned char>(fold(c));
    h *= 16777619u;
  }
  // FNV's low bits only see the low bits of each byte; names that differ in
  // a digit or two would crowd a few slots without this final mix.
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string_view trimFront(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && isBlank(s[b])) ++b;
  return s.substr(b);
}

// Names and values end at a NUL byte, as C strings do.
std::string_view cutAtNul(std::string_view s) {
  const std::size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// One value into the caller's buffer (size > 0): a pair of matching quotes
// around it is dropped, then it is cut to size - 1 characters.
std::uint32_t copyValue(std::string_view v, char* buffer, std::uint32_t size) {
  v = cutAtNul(v);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return copyTerminated(v, buffer, size);
}

// A double-NUL list into the caller's buffer (size > 0). When the names and
// the final NUL do not fit with a byte to spare, the list is cut at size - 2
// bytes and closed with two NULs, and the result is size - 2.
class ListWriter {
 public:
  ListWriter(char* buffer, std::uint32_t size) : buffer_(buffer), size_(size) {}

  // False once the buffer is full; later names are ignored.
  bool add(std::string_view name) {
    name = cutAtNul(name);
    if (full_ || name.empty()) return !full_;
    const std::size_t limit = size_ < 2 ? 0 : size_ - 2;
    if (pos_ + name.size() + 1 > limit) {
      const std::size_t kept = limit - pos_;
      std::memcpy(buffer_ + pos_, name.data(), kept);
      pos_ = limit;
      full_ = true;
      return false;
    }
    std::memcpy(buffer_ + pos_, name.data(), name.size());
    pos_ += name.size();
    buffer_[pos_++] = '\0';
    return true;
  }

  std::uint32_t finish() {
    if (size_ == 1) {
      buffer_[0] = '\0';
      return 0;
    }
    buffer_[pos_] = '\0';
    if (full_) buffer_[pos_ + 1] = '\0';
    return static_cast<std::uint32_t>(pos_);
  }

 private:
  char* buffer_;
  std::uint32_t size_;
  std::size_t pos_ = 0;
  bool full_ = false;
};

// Where the ']' that ends a section header is (the last one on the line), or
// npos when the line is no header. Text after it is ignored.
std::size_t headerClose(std::string_view content) {
  if (content.front() != '[') return std::string_view::npos;
  const std::size_t close = content.rfind(']');
  return close == 0 ? std::string_view::npos : close;
}

std::size_t tableSizeFor(std::size_t entries) {
  std::size_t size = 8;
  while (size < entries * 2) size *= 2;
  return size;
}

}  // namespace

bool isBlank(char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == ' '; }

char foldCase(char c) { return fold(c); }

Document::Document() = default;

Document::Document(std::string text) : text_(std::move(text)) {
  parse();
  buildIndexes();
}

std::string_view Document::name(const Line& line) const {
  return std::string_view(text_).substr(line.nameBegin, line.nameEnd - line.nameBegin);
}

std::string_view Document::value(const Line& line) const {
  return std::string_view(text_).substr(line.valueBegin, line.valueEnd - line.valueBegin);
}

void Document::parse() {
  // Offsets are 32-bit; nothing past 4 GB is looked at.
  const std::uint32_t n =
      static_cast<std::uint32_t>(std::min<std::size_t>(text_.size(), 0xFFFFFFF0u));
  const std::string_view all(text_.data(), n);
  std::uint32_t i = 0;
  std::uint32_t section = kNone;
  while (i < n) {
    Line line;
    line.begin = i;
    std::uint32_t j = i;
    while (j < n && all[j] != '\r' && all[j] != '\n') ++j;
    line.contentEnd = j;
    if (j < n) j += (all[j] == '\r' && j + 1 < n && all[j + 1] == '\n') ? 2 : 1;
    line.end = j;
    i = j;

    const std::string_view raw = all.substr(line.begin, line.contentEnd - line.begin);
    const std::string_view content = trim(raw);
    const auto offsetOf = [&](std::string_view part) {
      return static_cast<std::uint32_t>(part.data() - all.data());
    };
    auto setName = [&](std::string_view nm) {
      nm = cutAtNul(nm);
      line.nameBegin = offsetOf(nm);
      line.nameEnd = line.nameBegin + static_cast<std::uint32_t>(nm.size());
    };
    if (content.empty()) {
      line.kind = Kind::kBlank;
    } else if (content.front() == ';') {
      line.kind = Kind::kComment;
    } else if (const std::size_t close = headerClose(content); close != std::string_view::npos) {
      line.kind = Kind::kSection;
      setName(trim(content.substr(1, close - 1)));
      if (section != kNone) sections_[section].endLine = static_cast<std::uint32_t>(lines_.size());
      section = static_cast<std::uint32_t>(sections_.size());
      sections_.push_back({static_cast<std::uint32_t>(lines_.size()), 0});
    } else {
      line.kind = Kind::kEntry;
      const std::size_t equals = content.find('=');
      if (equals == std::string_view::npos) {
        setName(content);
      } else {
        setName(trim(content.substr(0, equals)));
        const std::string_view v = cutAtNul(trimFront(content.substr(equals + 1)));
        line.hasValue = true;
        line.valueBegin = offsetOf(v);
        line.valueEnd = line.valueBegin + static_cast<std::uint32_t>(v.size());
      }
    }
    lines_.push_back(line);
  }
  if (section != kNone) sections_[section].endLine = static_cast<std::uint32_t>(lines_.size());
}

void Document::buildIndexes() {
  sectionSlots_.assign(tableSizeFor(sections_.size()), Slot{});
  std::size_t entries = 0;
  for (const Line& line : lines_) entries += line.kind == Kind::kEntry ? 1 : 0;
  keySlots_.assign(tableSizeFor(entries), Slot{});

  const std::size_t sectionMask = sectionSlots_.size() - 1;
  const std::size_t keyMask = keySlots_.size() - 1;
  for (std::uint32_t s = 0; s < sections_.size(); ++s) {
    const std::string_view sectionName = name(lines_[sections_[s].headerLine]);
    const std::uint32_t h = hashName(sectionName, 0);
    std::size_t at = h & sectionMask;
    bool duplicate = false;
    for (; sectionSlots_[at].index != kNone; at = (at + 1) & sectionMask) {
      const Slot& slot = sectionSlots_[at];
      if (slot.hash == h && sameName(name(lines_[sections_[slot.index].headerLine]), sectionName)) {
        duplicate = true;
        break;
      }
    }
    // Reads and writes only ever reach the first section of a name.
    if (duplicate) continue;
    sectionSlots_[at] = Slot{h, s};

    for (std::uint32_t l = sections_[s].headerLine + 1; l < sections_[s].endLine; ++l) {
      if (lines_[l].kind != Kind::kEntry) continue;
      const std::string_view keyName = name(lines_[l]);
      const std::uint32_t kh = hashName(keyName, s + 1);
      std::size_t k = kh & keyMask;
      bool seen = false;
      for (; keySlots_[k].index != kNone; k = (k + 1) & keyMask) {
        const Slot& slot = keySlots_[k];
        // Slots of other sections may share the hash; their lines lie outside this section.
        if (slot.hash == kh && slot.index > sections_[s].headerLine &&
            slot.index < sections_[s].endLine && sameName(name(lines_[slot.index]), keyName)) {
          seen = true;
          break;
        }
      }
      if (!seen) keySlots_[k] = Slot{kh, l};
    }
  }
}

std::uint32_t Document::findSection(std::string_view sectionName) const {
  if (sections_.empty()) return kNone;
  const std::size_t mask = sectionSlots_.size() - 1;
  const std::uint32_t h = hashName(sectionName, 0);
  for (std::size_t at = h & mask; sectionSlots_[at].index != kNone; at = (at + 1) & mask) {
    const Slot& slot = sectionSlots_[at];
    if (slot.hash == h && sameName(name(lines_[sections_[slot.index].headerLine]), sectionName)) {
      return slot.index;
    }
  }
  return kNone;
}

std::uint32_t Document::findKey(std::uint32_t section, std::string_view keyName) const {
  if (keySlots_.empty()) return kNone;
  const Section& s = sections_[section];
  const std::size_t mask = keySlots_.size() - 1;
  const std::uint32_t h = hashName(keyName, section + 1);
  for (std::size_t at = h & mask; keySlots_[at].index != kNone; at = (at + 1) & mask) {
    const Slot& slot = keySlots_[at];
    if (slot.hash == h && slot.index > s.headerLine && slot.index < s.endLine &&
        sameName(name(lines_[slot.index]), keyName)) {
      return slot.index;
    }
  }
  return kNone;
}

std::uint32_t Document::lastFilledLine(const Section& section) const {
  std::uint32_t last = section.headerLine;
  for (std::uint32_t l = section.headerLine + 1; l < section.endLine; ++l) {
    if (lines_[l].kind != Kind::kBlank) last = l;
  }
  return last;
}

std::uint32_t Document::listSections(char* buffer, std::uint32_t size) const {
  ListWriter list(buffer, size);
  for (const Section& s : sections_) {
    if (!list.add(name(lines_[s.headerLine]))) break;
  }
  return list.finish();
}

std::uint32_t Document::listKeys(std::uint32_t section, char* buffer, std::uint32_t size) const {
  ListWriter list(buffer, size);
  if (section != kNone) {
    const Section& s = sections_[section];
    for (std::uint32_t l = s.headerLine + 1; l < s.endLine; ++l) {
      // Lines without '=' are not keys when keys are listed.
      if (lines_[l].kind != Kind::kEntry || !lines_[l].hasValue) continue;
      if (!list.add(name(lines_[l]))) break;
    }
  }
  return list.finish();
}

std::uint32_t Document::read(const char* section, const char* key, const char* defaultValue,
                             char* buffer, std::uint32_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::string_view fallback = defaultValue != nullptr ? defaultValue : "";
  if (section == nullptr) return listSections(buffer, size);
  const std::uint32_t s = findSection(trim(section));
  if (key == nullptr) {
    const std::uint32_t copied = listKeys(s, buffer, size);
    if (buffer[0] != '\0') return copied;
    return copyValue(fallback, buffer, size);
  }
  // Only blanks are dropped from the end of the default, not tabs.
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  const std::uint32_t k = s == kNone ? kNone : findKey(s, trim(key));
  if (k != kNone && lines_[k].hasValue) return copyValue(value(lines_[k]), buffer, size);
  return copyValue(fallback, buffer, size);
}

Document::Edit Document::write(const char* section, const char* key, const char* newValue,
                               std::string* updated) const {
  // All three null is a flush request: nothing in the text changes.
  if (section == nullptr)
    return key == nullptr && newValue == nullptr ? Edit::kUnchanged : Edit::kRefused;
  const std::string_view all(text_);
  const std::string_view sectionName = trim(section);
  const std::uint32_t s = findSection(sectionName);

  if (key == nullptr) {
    if (s == kNone) return Edit::kUnchanged;
    const std::uint32_t from = lines_[sections_[s].headerLine].begin;
    const std::uint32_t to = lines_[sections_[s].endLine - 1].end;
    updated->assign(all.substr(0, from));
    updated->append(all.substr(to));
    return Edit::kChanged;
  }

  const std::string_view keyName = trim(key);
  const std::uint32_t k = s == kNone ? kNone : findKey(s, keyName);
  if (newValue == nullptr) {
    if (k == kNone) return Edit::kUnchanged;
    updated->assign(all.substr(0, lines_[k].begin));
    updated->append(all.substr(lines_[k].end));
    return Edit::kChanged;
  }

  const std::string_view v = trimFront(newValue);
  if (k != kNone) {
    const Line& line = lines_[k];
    if (line.hasValue && value(line) == v) return Edit::kUnchanged;
    updated->assign(all.substr(0, line.begin));
    updated->append(name(line)).append("=").append(v).append("\r\n");
    updated->append(all.substr(line.end));
    return Edit::kChanged;
  }

  if (s != kNone) {
    const Line& last = lines_[lastFilledLine(sections_[s])];
    updated->assign(all.substr(0, last.end));
    if (last.end == last.contentEnd) updated->append("\r\n");
    updated->append(keyName).append("=").append(v).append("\r\n");
    updated->append(all.substr(last.end));
    return Edit::kChanged;
  }

  updated->assign(all);
  if (!all.empty() && all.back() != '\n' && all.back() != '\r') updated->append("\r\n");
  updated->append("[").append(sectionName).append("]\r\n");
  updated->append(keyName).append("=").append(v).append("\r\n");
  return Edit::kChanged;
}

}  // namespace kx::platform::ini
