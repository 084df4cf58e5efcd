// simpanel.d32: the display message set shown in a small always-on-top
// window, for training and for checkouts without a display. The text is
// shown as it comes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kx/module_entry.h"
#include "kx/peripherals/settings.h"
#include "kx/platform/dialog.h"

namespace kx::simpanel {

inline constexpr const char* kSection = "DisplaySimulado";
inline constexpr std::uint32_t kDefaultColumns = 40;
inline constexpr std::uint32_t kMaxColumns = 127;
inline constexpr int kRows = 2;

// A column count as kept: 1 to kMaxColumns.
std::uint32_t clampColumns(std::uint32_t columns);

class SimPanel final : public kx::module::Module {
 public:
  SimPanel();
  ~SimPanel() override;

  std::uint32_t columns() const { return columns_; }
  void setColumns(std::uint32_t columns);
  void writeSettings();
  // The window's code: the lines and X/Y shown on it.
  void showAll();

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::int32_t onRemove(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;

 private:
  class Window;

  std::int32_t open();
  std::int32_t moveTo(DRVPARAM p);
  std::int32_t write(const char* text, DRVPARAM p2);
  void clearLines();
  void showLine(int row);
  void showPosition();

  peripherals::SettingsSection section_{kSection};
  std::uint32_t columns_ = kDefaultColumns;
  std::array<std::string, kRows> lines_;
  std::uint32_t column_ = 1;
  std::uint32_t row_ = 1;
  std::unique_ptr<Window> handler_;
  std::unique_ptr<platform::ModelessDialog> window_;
};

}  // namespace kx::simpanel
