// scaleudc.d32: the checkout-scale message set for Urano scales. The scale
// answers each request (an RTS pulse, or EOT in the UDC 30000 variant) with
// one line ended by LF; the driver asks again until the weight is stable.
#pragma once
#include <cstdint>
#include <string>

#include "kx/module_entry.h"
#include "kx/peripherals/settings.h"
#include "kx/peripherals/shared_port.h"
#include "kx/peripherals/steady_weight.h"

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

class ScaleUdc final : public module::Module {
 public:
  ScaleUdc() : Module("SCUDC") {}

  Settings& settings() { return settings_; }
  void readSettings();
  void writeSettings();
  void flushSettings() { section_.flush(); }

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const module::Message& m) override;

 private:
  std::int32_t Abre();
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

}  // namespace kx::scaleudc
