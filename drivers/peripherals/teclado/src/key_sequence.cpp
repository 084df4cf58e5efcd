// Key sequences as the table's values write them, compiled into entries.
#include <cctype>
#include <string>
#include <vector>

#include "key_table.h"

namespace kx::teclado {
namespace {

// Compiles by recursive descent over one shared position: items repeats item, and item calls back
// into items for a group or into itself through prefixed. A failure returns false all the way up,
// and entries already appended stay until compileSequence cuts them.
class SequenceCompiler {
 public:
  // One entry of the room is held back for the closing 0 that the caller adds: with 5 entries
  // present and room for 10, the limit is 14. Room 0 is handled apart so that the subtraction
  // cannot wrap.
  SequenceCompiler(const std::string& text, const KeyOfChar& keyOf, std::size_t room,
                   std::vector<std::uint32_t>& out)
      : text_(text), keyOf_(keyOf), limit_(out.size() + (room > 0 ? room - 1 : 0)), out_(out) {}

  bool run(std::string* why) {
    const bool ok = items(false);
    if (!ok && why != nullptr) *why = why_;
    return ok;
  }

 private:
  bool fail(const char* why) {
    // The first reason is kept, being the one nearest the cause.
    if (why_.empty()) why_ = why;
    return false;
  }
  bool emit(std::uint32_t entry) {
    if (out_.size() >= limit_) return fail("sem espaco na tabela");
    out_.push_back(entry);
    return true;
  }
  // The modifier stands on both sides because playback flips it at each entry: down, then up.
  bool held(std::uint32_t modifier, std::uint32_t entry) {
    return emit(modifier) && emit(entry) && emit(modifier);
  }
  // The key that types `ch`, Shift around it when the layout needs it.
  bool character(char ch) {
    const std::int16_t key = keyOf_(ch);
    // Tested before masking, since -1 would otherwise turn into key 0xFF.
    if (key < 0) return fail("caractere sem tecla no teclado");
    const std::uint32_t vk = static_cast<std::uint32_t>(key) & 0xFF;
    // Here 0x100 means Shift, while in a block entry it means extended; that is why the key is
    // masked to its low byte first.
    return (key & 0x100) != 0 ? held(kVkShift, vk) : emit(vk);
  }

  bool items(bool inGroup) {
    while (pos_ < text_.size()) {
      // Stops on the parenthesis and leaves it for item to step over. Outside a group a ")" is an
      // ordinary character.
      if (inGroup && text_[pos_] == ')') return true;
      if (!item()) return false;
    }
    return !inGroup || fail("grupo sem )");
  }

  bool item() {
    const char ch = text_[pos_++];
    switch (ch) {
      case '~':
        return emit(0x0D);
      case '+':
        return prefixed(kVkShift);
      case '^':
        return prefixed(kVkControl);
      case '%':
        return prefixed(kVkAlt);
      case '(': {
        if (!items(true)) return false;
        ++pos_;  // the closing parenthesis
        return true;
      }
      case '{':
        return braced();
      default:
        return character(ch);
    }
  }

  // The modifier spans one item, which may be a group: "^(ab)" gives Control, A, B, Control.
  bool prefixed(std::uint32_t modifier) {
    if (pos_ >= text_.size()) return fail("prefixo sem tecla");
    return emit(modifier) && item() && emit(modifier);
  }

  bool braced() {
    std::string name;
    // Checked before the search below, which would stop at the first brace and find an empty name.
    if (text_.compare(pos_, 2, "}}") == 0) {  // "{}}": the key that types the brace
      name = "}";
      pos_ += 2;
    } else {
      const std::size_t close = text_.find('}', pos_);
      if (close == std::string::npos) return fail("nome sem }");
      name = text_.substr(pos_, close - pos_);
      pos_ = close + 1;
    }
    std::uint32_t count = 1;
    const std::size_t blank = name.rfind(' ');
    // A count needs a blank with digits after it: "{TAB 3}" is TAB three times, while "{ }" stays
    // a plain space.
    if (name.size() > 1 && blank != std::string::npos && blank + 1 < name.size()) {
      const std::string digits = name.substr(blank + 1);
      bool allDigits = true;
      for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
      if (allDigits) {
        // Past ten digits no count can fit anyway: the room runs out first.
        count = digits.size() > 9 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::stoul(digits));
        if (count == 0) return fail("contagem 0");
        // Cuts the blank and the digits. "{ 3}" is left with no name and fails below; with two
        // blanks one remains, and the space is typed three times.
        name.resize(blank);
      }
    }
    if (name.empty()) return fail("nome vazio");
    // A huge count does not run its full length: emit fails as soon as the limit is reached.
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!namedItem(name)) return false;
    }
    return true;
  }

  bool namedItem(const std::string& name) {
    // A single character skips the special meanings, so "{+}" types a plus.
    if (name.size() == 1) return character(name[0]);
    if (name.size() > kMaxKeyName) return fail("nome longo demais");
    const std::uint32_t entry = namedKey(name);
    if (entry == 0) return fail("nome desconhecido");
    return emit(entry);
  }

  const std::string& text_;
  const KeyOfChar& keyOf_;
  std::size_t limit_;
  std::vector<std::uint32_t>& out_;
  std::size_t pos_ = 0;
  std::string why_;
};

}  // namespace

bool compileSequence(const std::string& text, const KeyOfChar& keyOf, std::size_t room,
                     std::vector<std::uint32_t>& out, std::string* why) {
  // The vector already holds the sequences of earlier keys, so a failure cuts back to this length
  // and not to empty.
  const std::size_t start = out.size();
  SequenceCompiler compiler(text, keyOf, room, out);
  if (compiler.run(why)) return true;
  out.resize(start);
  return false;
}

}  // namespace kx::teclado
