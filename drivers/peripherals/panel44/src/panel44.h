// panel44.d32: the display message set for the two-line, 40-column display
// of the Keytec 44-key keyboard, written through the PC's keyboard
// controller. A shadow of the 80 cells saves the bytes a repeated text
// would send again.
#pragma once
#include <array>
#include <cstdint>

#include "keytec_link.h"
#include "kx/module_entry.h"

namespace kx::panel44 {

inline constexpr int kColumns = 40;
inline constexpr int kRows = 2;
inline constexpr int kCells = kColumns * kRows;
// A shadow cell or cursor whose state on the glass is not known, after a
// byte the controller refused: the next write sends it again.
inline constexpr char kUnknownCell = '\0';
inline constexpr int kUnknownCursor = -1;

class Panel44 final : public kx::module::Module {
 public:
  Panel44() : Module("P44") {}

 protected:
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;

 private:
  std::int32_t open();
  std::int32_t close();
  std::int32_t cursor(DRVPARAM p1);
  std::int32_t position(DRVPARAM p);
  std::int32_t clear();
  std::int32_t write(const char* text, DRVPARAM p2);

  void blankShadow();
  void sendCommand(std::uint8_t code);
  void moveTo(int cell);
  void sendAddress(int cell);
  void writeChar(char ch);

  KeytecLink link_;
  // 0 closed; else the display-control command last sent.
  std::uint8_t mode_ = 0;
  std::array<char, kCells> shadow_{};
  int cell_ = 0;           // 0 to kCells
  int displayCursor_ = 0;  // where the display's own cursor stands, or kUnknownCursor
};

}  // namespace kx::panel44
