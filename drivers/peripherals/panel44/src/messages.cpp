/*
 * Keeps a model of the display in memory and sends just the differences. A write moves the logical
 * cell, then compares each character with the shadow and sends it where the two disagree. cell_ is
 * where the next character belongs and displayCursor_ where the display's own cursor is believed
 * to stand; they part whenever an unchanged character is skipped. A refused pair marks the state
 * it touched as unknown, so later writes repair it.
 */
#include "kx/peripherals/display.h"
#include "kx/peripherals/display_text.h"
#include "panel44.h"

namespace kx::panel44 {
namespace {

constexpr std::uint8_t kClear = 0x01;
constexpr std::uint8_t kDisplayOn = 0x0C;
constexpr std::uint8_t kCursorOn = 0x02;
constexpr std::uint8_t kBlinkOn = 0x01;
constexpr std::uint8_t kOpenMode = kDisplayOn | kCursorOn | kBlinkOn;  // 0x0F

}  // namespace

std::optional<std::int32_t> Panel44::onMessage(const kx::module::Message& m) {
  switch (m.message) {
    case DrvDISPLAY_Abre:
      return open();
    case DrvDISPLAY_Fecha:
      return close();
    case DrvDISPLAY_Dimensao:
      switch (kx::module::lowWord(m.p1)) {
        case DISPLAY_COLUNAS:
          return kColumns;
        case DISPLAY_LINHAS:
          return kRows;
        default:
          return DISPLAY_FORADAFAIXA;
      }
    case DrvDISPLAY_Cursor:
      return cursor(m.p1);
    case DrvDISPLAY_Posiciona:
      return position(m.p1);
    case DrvDISPLAY_Limpa:
      return clear();
    case DrvDISPLAY_Escreve:
      return write(kx::module::pointerParam<const char>(m.p1), m.p2);
    default:
      return 0;
  }
}

std::int32_t Panel44::open() {
  if (mode_ != 0) return DISPLAY_JAABERTO;
  // Where the system forbids port I/O the first `in` would fault the whole
  // front-end: the link probes once and nothing is sent.
  if (!link_.allowed()) {
    tracef("Sem acesso as portas do controlador de teclado (erro %u): display nao aberto",
           link_.refusal());
    return DISPLAY_FALHA;
  }
  mode_ = kOpenMode;
  sendCommand(kOpenMode);
  // The shadow is blanked before the clear is sent: if the clear is refused, sendCommand marks the
  // cells unknown, and blanking afterwards would wipe that mark.
  blankShadow();
  sendCommand(kClear);
  return DISPLAY_OK;
}

std::int32_t Panel44::close() {
  if (mode_ == 0) return DISPLAY_OK;
  blankShadow();
  sendCommand(kClear);
  mode_ = 0;
  return DISPLAY_OK;
}

std::int32_t Panel44::cursor(DRVPARAM p1) {
  const std::uint16_t mask = kx::module::lowWord(p1);
  const bool on = kx::module::highWord(p1) != 0;
  std::uint8_t mode = mode_;
  if ((mask & DISPLAY_CURSOR) != 0) mode = on ? (mode | kCursorOn) : (mode & ~kCursorOn);
  // The low word picks the attributes and the high word turns them on or off: from 0x0F, blink off
  // gives 0x0E, and an attribute outside the mask keeps its bit.
  if ((mask & DISPLAY_PISCA) != 0) mode = on ? (mode | kBlinkOn) : (mode & ~kBlinkOn);
  mode |= kDisplayOn;
  if (mode != mode_) {
    sendCommand(mode);
    mode_ = mode;
  }
  return DISPLAY_OK;
}

std::int32_t Panel44::position(DRVPARAM p) {
  const kx::peripherals::DisplayPosition at = kx::peripherals::displayPosition(p);
  // A zero column or row keeps the current one: at cell_ 45 they are column 6 and row 2. After a
  // write cell_ is 39, so two zeros mean column 40 of row 1.
  const int column = at.column != 0 ? at.column : cell_ % kColumns + 1;
  const int row = at.row != 0 ? at.row : cell_ / kColumns + 1;
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return DISPLAY_FORADAFAIXA;
  moveTo((row - 1) * kColumns + column - 1);
  return DISPLAY_OK;
}

std::int32_t Panel44::clear() {
  blankShadow();
  sendCommand(kClear);
  return DISPLAY_OK;
}

std::int32_t Panel44::write(const char* text, DRVPARAM p2) {
  const std::int32_t placed = position(p2);
  if (placed != DISPLAY_OK) return placed;
  for (char ch : kx::peripherals::foldDisplayText(text)) writeChar(ch);
  // The display's blinking cursor is parked at the end of row 1.
  moveTo(kColumns - 1);
  return DISPLAY_OK;
}

void Panel44::blankShadow() {
  shadow_.fill(' ');
  cell_ = 0;
  displayCursor_ = 0;
}

void Panel44::sendCommand(std::uint8_t code) {
  if (link_.sendPair(kCommandPrefix, code)) return;
  // Not shown: the glass may hold anything, so every cell is written again.
  if (code == kClear) shadow_.fill(kUnknownCell);
  // A refused byte may still go out ahead of the next pair and move the cursor, so even a refused
  // mode command calls for a fresh address.
  displayCursor_ = kUnknownCursor;
}

void Panel44::sendAddress(int cell) {
  const auto address =
      static_cast<std::uint8_t>(cell < kColumns ? 0x80 + cell : 0xC0 + (cell - kColumns));
  // The display's cursor moves only when the address reaches it.
  displayCursor_ = link_.sendPair(kCommandPrefix, address) ? cell : kUnknownCursor;
}

void Panel44::moveTo(int cell) {
  if (cell > kCells - 1) cell = kCells;
  // Nothing is sent for an unchanged cell, even if the display's cursor is elsewhere; writeChar
  // compares the two before it sends a character.
  if (cell == cell_) return;
  cell_ = cell;
  if (cell < kCells) sendAddress(cell);
}

void Panel44::writeChar(char ch) {
  // Text past the last cell is dropped, not wrapped to row 1.
  if (cell_ >= kCells) return;
  const auto at = static_cast<std::size_t>(cell_);
  // Over "AB1", the text "AB2" skips two cells, then sends address 0x82 and the '2'.
  if (shadow_[at] != ch) {
    if (displayCursor_ != cell_) sendAddress(cell_);
    // The cursor is tested again because sendAddress may have failed, and the character would then
    // land in another cell.
    if (displayCursor_ == cell_ &&
        link_.sendPair(kCharacterPrefix, static_cast<std::uint8_t>(ch))) {
      shadow_[at] = ch;
      // After cell 39 this relies on the display stepping to row 2 by itself.
      displayCursor_ = cell_ + 1;
    } else {
      shadow_[at] = kUnknownCell;
      displayCursor_ = kUnknownCursor;
    }
  }
  ++cell_;
}

}  // namespace kx::panel44

KX_MODULE_ENTRY(kx::panel44::Panel44)
