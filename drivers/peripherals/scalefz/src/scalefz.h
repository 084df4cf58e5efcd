// scalefz.d32: the checkout-scale message set for Filizola scales. The scale
// answers each ENQ with one frame, STX ... ETX; the driver asks again after
// every frame until the weight is stable.
#pragma once
#include <cstdint>
#include <string>

#include "kx/module_entry.h"
#include "kx/peripherals/settings.h"
#include "kx/peripherals/shared_port.h"
#include "kx/peripherals/steady_weight.h"

namespace kx::scalefz {

inline constexpr const char* kSection = "FilizolaCaixa";
inline constexpr const char* kDefaultCommString = "COM4:2400,N,8,1";

enum Model : std::uint32_t { kBp15 = 1, kMf30 = 2, kCsLine = 3 };

struct Settings {
  std::string commString = kDefaultCommString;
  std::uint32_t model = kBp15;
};

// Applies one complete frame (its stored bytes) to the reading.
void parseFrame(const std::string& text, std::uint32_t model, peripherals::ScaleReading& reading);

class ScaleFz final : public module::Module {
 public:
  ScaleFz() : Module("SCFZ") {}

  Settings& settings() { return settings_; }
  void readSettings();
  void writeSettings();

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const module::Message& m) override;

 private:
  std::int32_t Abre();
  std::int32_t Fecha();
  std::int32_t Habilita(DRVPARAM value);
  std::int32_t LePeso(double* out);
  std::int32_t Limpa();
  void askWeight();

  peripherals::SettingsSection section_{kSection};
  Settings settings_;
  peripherals::SharedPort port_;
  std::uint32_t enable_ = 0;
  peripherals::ScaleReading reading_;
};

}  // namespace kx::scalefz
