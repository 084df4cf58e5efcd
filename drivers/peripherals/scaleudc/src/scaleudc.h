// scaleudc.d32: the checkout-scale message set for Urano scales. The scale
// answers each request (an RTS pulse, or EOT in the UDC 30000 variant) with
// one line ended by LF; the driver asks again until the weight is stable.
#pragma once
#include <cstdint>
#include <string>

#include "kx/peripherals/settings.h"
#include "kx/peripherals/steady_scale_driver.h"

namespace kx::scaleudc {

inline constexpr const char* kSection = "UranoCaixa";
inline constexpr const char* kDefaultCommString = "COM1:4800,N,7,2";

struct Settings {
  std::string commString = kDefaultCommString;
  bool udc30000 = false;
};

// The settings the port is opened with: the UDC 30000 talks at 9600,N,8,1
// whatever the stored text says, on the port that text names.
std::string portSettings(const Settings& s);
// Applies one complete line (its stored bytes) to the reading.
void parseFrame(const std::string& text, bool udc30000, peripherals::ScaleReading& reading);

class ScaleUdc final : public peripherals::SteadyScaleDriver {
 public:
  ScaleUdc() : SteadyScaleDriver("SCUDC") {}

  Settings& settings() { return settings_; }
  void readSettings() override;
  void writeSettings() override;
  void flushSettings() { section_.flush(); }

 protected:
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;

  std::string portSettings() const override { return scaleudc::portSettings(settings_); }
  void askWeight() override;
  void parse(const std::string& text) override { parseFrame(text, settings_.udc30000, reading()); }
  std::int32_t LePeso(double* out) override;

 private:
  peripherals::SettingsSection section_{kSection};
  Settings settings_;
};

}  // namespace kx::scaleudc
