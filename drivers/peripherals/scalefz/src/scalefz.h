// scalefz.d32: the checkout-scale message set for Filizola scales. The scale
// answers each ENQ with one frame, STX ... ETX; the driver asks again after
// every frame until the weight is stable.
#pragma once
#include <cstdint>
#include <string>

#include "kx/peripherals/settings.h"
#include "kx/peripherals/steady_scale_driver.h"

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

class ScaleFz final : public peripherals::SteadyScaleDriver {
 public:
  ScaleFz() : SteadyScaleDriver("SCFZ") {}

  Settings& settings() { return settings_; }
  void readSettings() override;
  void writeSettings() override;

 protected:
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;

  std::string portSettings() const override { return settings_.commString; }
  void askWeight() override;
  void parse(const std::string& text) override { parseFrame(text, settings_.model, reading()); }
  std::int32_t LePeso(double* out) override;

 private:
  peripherals::SettingsSection section_{kSection};
  Settings settings_;
};

}  // namespace kx::scalefz
