// gertecpanel.d32: the display message set for the two-line, 40-column
// display of the Gertec keyboards, through the maker's library: Tec44Win.dll
// for the PS/2 keyboard (model 1), gertecusb.dll for the TEC-65 (model 2).
// The display calls normally go through a command queue and its worker.
#pragma once
#include <cstdint>
#include <string>

#include "command_queue.h"
#include "kx/fiscal/libload.h"
#include "kx/module_entry.h"
#include "kx/platform/abi.h"

namespace kx::gertecpanel {

inline constexpr int kColumns = 40;
inline constexpr int kRows = 2;
// How long a close or a second open waits for the worker to leave a slow
// library call before it gives up on it (keeping the library loaded).
inline constexpr std::uint32_t kWorkerStopBoundMs = 5000;

// The settings' section in the main setup file (spelt so).
inline constexpr char kSettingsSection[] = "DiplayGertec";

struct Settings {
  int model = 1;
  bool queue = true;
};

// `Modelo` and `UsarFila`; the queue is on only for exactly 1.
Settings readSettings();

struct DisplayCalls {
  using Plain = std::int32_t(KX_STDCALL*)();
  using GoTo = std::int32_t(KX_STDCALL*)(std::int32_t row, std::int32_t column);
  using Show = std::int32_t(KX_STDCALL*)(const char* text);
  Plain open = nullptr;
  Plain close = nullptr;
  GoTo goToXY = nullptr;
  Show dispStr = nullptr;
  Plain formFeed = nullptr;
};

class GertecPanel final : public kx::module::Module {
 public:
  GertecPanel() : Module("GKB") {}
  ~GertecPanel() override;

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onOpen(std::uint32_t, const char*, DRVPARAM) override { return 1; }
  std::int32_t onClose(std::uint32_t) override { return 1; }
  std::int32_t onInstall(std::uint32_t) override { return 1; }
  std::int32_t onRemove(std::uint32_t) override { return 1; }
  std::int32_t onFree(std::uint32_t) override;
  std::int32_t onConfigure(std::uint32_t, DRVPARAM parentWindow) override;
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;

 private:
  std::int32_t open();
  std::int32_t close();
  std::int32_t position(DRVPARAM p1);
  std::int32_t clear();
  std::int32_t write(const char* text, DRVPARAM p2);

  // Stops the worker; false when it is stuck in a library call (the
  // library then stays loaded for it).
  bool stopQueue();
  void unload();

  Settings settings_;
  kx::fiscal::LIBHANDLE library_ = nullptr;
  DisplayCalls calls_;
  bool slowModel_ = false;  // model 1: a pause before each display call
  CommandQueue queue_;
};

}  // namespace kx::gertecpanel
