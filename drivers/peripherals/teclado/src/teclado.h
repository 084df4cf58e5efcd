// teclado.d32: the front-end's function keys on the checkout's PC keyboard.
// A key table file says what each key (with Shift, Control and Alt) types
// instead; a keyboard hook swallows the key and types that sequence, and
// tells the front-end's window of every key it lets through.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "key_table.h"
#include "kx/module_entry.h"
#include "kx/peripherals/settings.h"
#include "kx/platform/keyboard.h"
#include "kx/platform/messages.h"

namespace kx::teclado {

inline constexpr const char* kSection = "Teclado";
inline constexpr std::size_t kMaxTablePath = 79;
// The virtual key that ends a playback.
inline constexpr std::uint8_t kEndMarker = 0xFD;
// A playback whose end marker has not come back by then (the keys went to
// another application) is given up: the keyboard state is put back and
// mapping goes on. Synthesised keys normally come back within milliseconds.
inline constexpr std::uint32_t kPlaybackDeadlineMs = 2000;

class Teclado final : public kx::module::Module {
 public:
  Teclado();
  ~Teclado() override;

  // Loads the table at `path` (empty: mapping off). False when refused:
  // nothing is mapped then.
  bool loadTable(const std::string& path);
  const std::string& tablePath() const { return path_; }
  void writeSettings(bool enabled) const;
  void logError(const char* text) const noexcept;

  // The hook procedure's work, for the one module of the process.
  std::intptr_t onKey(int code, std::uintptr_t wParam, std::intptr_t lParam);

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onClose(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::int32_t onRemove(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;

 private:
  std::string readPath() const;
  void freeTables();
  void installHook();
  void removeHook();
  std::intptr_t passOn(int code, std::uintptr_t wParam, std::intptr_t lParam);
  void play(const SectionTable& table, std::uint32_t position);
  void endPlayback();

  peripherals::SettingsSection section_{kSection};
  bool mapping_ = false;
  std::string path_;
  KeyTable table_;
  platform::KeyboardHook hook_ = nullptr;
  std::uint32_t opens_ = 0;
  bool playing_ = false;
  std::uint32_t playStart_ = 0;
  std::array<std::uint8_t, 256> saved_{};
  platform::WindowHandle window_ = nullptr;
};

}  // namespace kx::teclado
