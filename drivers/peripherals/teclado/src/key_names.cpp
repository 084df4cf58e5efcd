// The names a key sequence may give between braces.
#include <cctype>
#include <string>

#include "key_table.h"

namespace kx::teclado {
namespace {

// One accepted spelling and the block entry it stands for: the virtual key, with kExtendedEntry
// added for an extended key.
struct NamedKey {
  const char* name;
  std::uint32_t entry;
};

// ext(0x24) gives 0x124, the form the hook splits again into key 0x24 and the extended flag.
constexpr std::uint32_t ext(std::uint32_t vk) { return vk | kExtendedEntry; }

// Several names may share an entry, and the first match wins. Names with & before a word carry the
// extended bit, "HOME" being 0x24 and "&HOME" 0x124, but some plain names such as "TOTAL" carry it
// too. A new name must be in upper case, at most kMaxKeyName characters long and have a nonzero
// entry, or namedKey cannot report it.
constexpr NamedKey kNames[] = {
    {"TOTAL", ext(0x21)},
    {"&PGUP", ext(0x21)},
    {"DINNEIRO", ext(0x22)},
    {"DINHEIRO", ext(0x22)},
    {"&PGDN", ext(0x22)},
    {"CANCELAITEM", 0x13},
    {"AJUDA", 0x70},
    {"F1", 0x70},
    {"OPERADOR", 0x71},
    {"FUNCAO", 0x71},
    {"F2", 0x71},
    {"RECEBIMENTO", 0x72},
    {"F3", 0x72},
    {"BOBINA", 0x73},
    {"F4", 0x73},
    {"GAVETA", 0x74},
    {"F5", 0x74},
    {"F6", 0x75},
    {"PESO", 0x76},
    {"ORCAMENTO", 0x76},
    {"F7", 0x76},
    {"PRECO", 0x77},
    {"FICHA", 0x77},
    {"F8", 0x77},
    {"CONSULTA", 0x78},
    {"F9", 0x78},
    {"LISTA", 0x79},
    {"F10", 0x79},
    {"F11", 0x7A},
    {"CALCULADORA", 0x7B},
    {"F12", 0x7B},
    {"F13", 0x7C},
    {"F14", 0x7D},
    {"F15", 0x7E},
    {"F16", 0x7F},
    {"DESCONTO", 0x91},
    {"SCROLLOCK", 0x91},
    {"MOD1", ext(0x2E)},
    {"MOD2", ext(0x23)},
    {"&END", ext(0x23)},
    {"MOD3", ext(0x2D)},
    {"&INSERT", ext(0x2D)},
    {"MOD4", ext(0x24)},
    {"&HOME", ext(0x24)},
    {"NUMPAD0", 0x60},
    {"NUMPAD1", 0x61},
    {"NUMPAD2", 0x62},
    {"NUMPAD3", 0x63},
    {"NUMPAD4", 0x64},
    {"NUMPAD5", 0x65},
    {"NUMPAD6", 0x66},
    {"NUMPAD7", 0x67},
    {"NUMPAD8", 0x68},
    {"NUMPAD9", 0x69},
    {"VK_MULTIPLY", 0x6A},
    {"&*", 0x6A},
    {"VK_ADD", 0x6B},
    {"&+", 0x6B},
    {"VK_SEPARATOR", 0x6C},
    {"VK_SUBTRACT", 0x6D},
    {"&-", 0x6D},
    {"VK_DECIMAL", 0x6E},
    {"VK_DIVIDE", 0x6F},
    {"&/", 0x6F},
    {"CAPSLOCK", 0x14},
    {"NUMLOCK", 0x90},
    {"ESCAPE", 0x1B},
    {"ESC", 0x1B},
    {"ESPACO", 0x20},
    {"ENTER", 0x0D},
    {"RETURN", 0x0D},
    {"&ENTER", ext(0x0D)},
    {"&RETURN", ext(0x0D)},
    {"HELP", 0x2F},
    {"PRTSC", 0x2C},
    {"TAB", 0x09},
    {"BREAK", 0x03},
    {"CLEAR", 0x0C},
    {"BACKSPACE", 0x08},
    {"BS", 0x08},
    {"BKSP", 0x08},
    {"DELETE", 0x2E},
    {"DEL", 0x2E},
    {"INSERT", 0x2D},
    {"LEFT", 0x25},
    {"&LEFT", ext(0x25)},
    {"RIGHT", 0x27},
    {"&RIGHT", ext(0x27)},
    {"UP", 0x26},
    {"&UP", ext(0x26)},
    {"DOWN", 0x28},
    {"&DOWN", ext(0x28)},
    {"PGUP", 0x21},
    {"PGDN", 0x22},
    {"HOME", 0x24},
    {"END", 0x23},
};
// Adding or removing a name means changing this count as well.
static_assert(std::size(kNames) == 96);

bool sameName(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // Only the typed name is folded to upper case. The cast matters because toupper is undefined
    // for a negative char, which accented letters can be.
    if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) {
      return false;
    }
  }
  // Both must end together: "F1" against "F10" runs out first and is no match.
  return i == a.size() && b[i] == '\0';
}

}  // namespace

// 0 can mean "unknown" because no key has that entry; in a block it closes a sequence.
std::uint32_t namedKey(const std::string& name) {
  if (name.size() > kMaxKeyName) return 0;
  for (const NamedKey& k : kNames) {
    if (sameName(name, k.name)) return k.entry;
  }
  return 0;
}

}  // namespace kx::teclado
