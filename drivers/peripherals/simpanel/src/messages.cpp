/*
 * Answers the display messages from a two-line text buffer and mirrors that buffer in a modeless
 * window while one is open. onMessage picks the action; moves and writes change the lines, column
 * and row first, and the show functions then copy them to the window. Without a window the buffer
 * still changes, and open paints whatever it holds. Column and row count from 1, and the column
 * may stand one past the end of a full line. Each line must stay exactly as long as the column
 * count, because write replaces text inside it.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kx/peripherals/display.h"
#include "kx/peripherals/display_text.h"
#include "simpanel.h"
#include "window.h"

namespace kx::simpanel {

using namespace kx::platform;

// The window only shows; the operator cannot close it (Fecha does).
class SimPanel::Window final : public DialogHandler {
 public:
  explicit Window(SimPanel& driver) : driver_(driver) {}
  void onInit(DialogWindow&) override {}
  void onCommand(DialogWindow&, std::int32_t, std::int32_t) override {}
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  SimPanel& driver_;
};

std::uint32_t clampColumns(std::uint32_t columns) {
  return std::clamp<std::uint32_t>(columns, 1, kMaxColumns);
}

SimPanel::SimPanel() : Module("SIMP") { clearLines(); }

SimPanel::~SimPanel() = default;

void SimPanel::setColumns(std::uint32_t columns) {
  // The lines hold at most kMaxColumns characters.
  columns_ = clampColumns(columns);
  // Keeps the text that still fits and fills a longer line with spaces.
  for (std::string& line : lines_) line.resize(columns_, ' ');
  // Going from 40 to 20 columns with the column at 35 moves it to 21, just past the end, where
  // write finds no room.
  column_ = std::min(column_, columns_ + 1);
}

void SimPanel::writeSettings() { section_.writeNumber("NColunas", columns_); }

std::int32_t SimPanel::onLoad(std::uint32_t) {
  setColumns(section_.number("NColunas", kDefaultColumns));
  return 1;
}

std::int32_t SimPanel::onInstall(std::uint32_t) {
  writeSettings();
  return 1;
}

std::int32_t SimPanel::onRemove(std::uint32_t) {
  section_.erase();
  return 1;
}

std::optional<std::int32_t> SimPanel::onMessage(const kx::module::Message& m) {
  switch (m.message) {
    case DrvDISPLAY_Abre:
      return open();
    case DrvDISPLAY_Fecha:
      // The window was built with a reference to the handler, so it has to go first.
      window_.reset();
      handler_.reset();
      return DISPLAY_OK;
    case DrvDISPLAY_Dimensao:
      switch (kx::module::lowWord(m.p1)) {
        case DISPLAY_COLUNAS:
          return static_cast<std::int32_t>(columns_);
        case DISPLAY_LINHAS:
          return kRows;
        default:
          return DISPLAY_FORADAFAIXA;
      }
    case DrvDISPLAY_Cursor:
      return DISPLAY_OK;
    case DrvDISPLAY_Posiciona:
      return moveTo(m.p1);
    case DrvDISPLAY_Limpa:
      // Only the text is cleared; the column and row keep their values.
      clearLines();
      showLine(1);
      showLine(2);
      return DISPLAY_OK;
    case DrvDISPLAY_Escreve:
      return write(kx::module::pointerParam<const char>(m.p1), m.p2);
    default:
      return 0;
  }
}

std::int32_t SimPanel::open() {
  if (window_) return DISPLAY_JAABERTO;
  handler_ = std::make_unique<Window>(*this);
  window_ = std::make_unique<ModelessDialog>(kWindowTemplate, *handler_, nullptr,
                                             kModelessTopmost | kModelessOwnerless);
  if (!window_->seen()) {
    // Without a screen the window would be up where nobody reads it: the
    // front-end is told the display is missing.
    if (window_->shown()) trace("Display de Video sem tela: nao aberto");
    window_.reset();
    handler_.reset();
    return DISPLAY_FALHA;
  }
  showAll();
  return DISPLAY_OK;
}

std::int32_t SimPanel::moveTo(DRVPARAM p) {
  const peripherals::DisplayPosition at = peripherals::displayPosition(p);
  // Both limits are checked before either coordinate changes, so a refused move leaves the
  // position as it was.
  if (at.column > columns_ || at.row > kRows) return DISPLAY_FORADAFAIXA;
  // A 0 means "keep the current one"; it also keeps the column and row from ever dropping below 1.
  if (at.column != 0) column_ = at.column;
  if (at.row != 0) row_ = at.row;
  showPosition();
  return DISPLAY_OK;
}

std::int32_t SimPanel::write(const char* text, DRVPARAM p2) {
  const std::int32_t placed = moveTo(p2);
  if (placed != DISPLAY_OK) return placed;
  // With 40 columns and the column at 39 there is room for 2 characters; at 41 there is none. The
  // rest of the text is dropped, not carried to the other row.
  const std::size_t room = columns_ + 1 - std::min(column_, columns_ + 1);
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  const std::size_t copied = std::min(length, room);
  // As many characters go out as come in, so the line keeps its length. At one past the end the
  // offset equals the length, which replace still accepts. A null text copies nothing, though the
  // move before it stands.
  lines_[row_ - 1].replace(column_ - 1, copied, text != nullptr ? text : "", copied);
  column_ += static_cast<std::uint32_t>(copied);
  showLine(static_cast<int>(row_));
  showPosition();
  return DISPLAY_OK;
}

void SimPanel::clearLines() {
  for (std::string& line : lines_) line.assign(columns_, ' ');
}

void SimPanel::showLine(int row) {
  if (window_ && window_->window() != nullptr) {
    window_->window()->setText(row == 1 ? kLine1 : kLine2,
                               lines_[static_cast<std::size_t>(row - 1)].c_str());
  }
}

void SimPanel::showPosition() {
  if (!window_ || window_->window() == nullptr) return;
  char number[16];
  std::snprintf(number, sizeof number, "%u", column_);
  window_->window()->setText(kColumnField, number);
  std::snprintf(number, sizeof number, "%u", row_);
  window_->window()->setText(kRowField, number);
}

void SimPanel::showAll() {
  showLine(1);
  showLine(2);
  showPosition();
}

}  // namespace kx::simpanel

KX_MODULE_ENTRY(kx::simpanel::SimPanel)
