// The private-profile (INI) rules applied to a file's bytes, with no file
// access: the backends read a file, ask a Document, and write back the text a
// Document hands them. Kept free of the OS so that both backends, and tests
// against Windows' own functions, share one definition of the rules.
//
// The rules are those of GetPrivateProfileStringA/WritePrivateProfileStringA:
// sections and keys compare without regard to case (Windows-1252 letters),
// names and values are trimmed of blanks, one pair of matching quotes is
// removed from a value that is read, and short buffers get the Windows results.
// A write changes only the lines it must; every other byte of the file stays.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::platform::ini {

// The characters trimmed around names and values (tab to carriage return,
// the DOS end-of-file mark and the blank).
bool isBlank(char c);

// Windows-1252 case folding used for every name comparison.
char foldCase(char c);

class Document {
 public:
  // A file that does not exist (or cannot be read): every read gives the default.
  Document();
  explicit Document(std::string text);

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  const std::string& text() const { return text_; }

  // GetPrivateProfileString on these contents: a null section lists the
  // sections, a null key the keys of the section (double-NUL lists); returns
  // the characters copied without the final NUL(s).
  std::uint32_t read(const char* section, const char* key, const char* defaultValue, char* buffer,
                     std::uint32_t size) const;

  enum class Edit {
    kUnchanged,  // success; the file needs no write
    kChanged,    // success once *updated is written
    kRefused,    // a key or value without a section
  };
  // WritePrivateProfileString's change: a null value erases the key, a null
  // key erases the section, all three null change nothing (a flush). New keys go after the
  // section's last line that is not blank, new sections at the end of the file; written lines end
  // in CRLF.
  Edit write(const char* section, const char* key, const char* value, std::string* updated) const;

 private:
  enum class Kind : std::uint8_t { kBlank, kComment, kSection, kEntry };
  struct Line {
    std::uint32_t begin = 0;                     // first byte of the line
    std::uint32_t contentEnd = 0;                // first byte of the line break (or end of text)
    std::uint32_t end = 0;                       // first byte after the line break
    std::uint32_t nameBegin = 0, nameEnd = 0;    // section or key name
    std::uint32_t valueBegin = 0, valueEnd = 0;  // entries with '=' only
    Kind kind = Kind::kBlank;
    bool hasValue = false;
  };
  struct Section {
    std::uint32_t headerLine = 0;
    std::uint32_t endLine = 0;  // one past the section's last line
  };
  // Open-addressing table from a folded name (and section) to an index.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = kNone;
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  void parse();
  void buildIndexes();
  std::string_view name(const Line& line) const;
  std::string_view value(const Line& line) const;
  std::uint32_t findSection(std::string_view name) const;  // first one with the name
  std::uint32_t findKey(std::uint32_t section, std::string_view name) const;
  std::uint32_t lastFilledLine(const Section& section) const;

  std::uint32_t listSections(char* buffer, std::uint32_t size) const;
  std::uint32_t listKeys(std::uint32_t section, char* buffer, std::uint32_t size) const;

  std::string text_;
  std::vector<Line> lines_;
  std::vector<Section> sections_;
  std::vector<Slot> sectionSlots_;
  std::vector<Slot> keySlots_;
};

}  // namespace kx::platform::ini
