// laser.d32: the reader message set for a serial bar-code reader, which
// ends every code with one byte (CR unless set otherwise).
#pragma once
#include <cstdint>
#include <string>

#include "kx/peripherals/reader_driver.h"
#include "kx/peripherals/settings.h"

namespace kx::laser {

inline constexpr const char* kSection = "LeitoraLaser";
inline constexpr const char* kDefaultCommString = "COM2:9600,E,7,2";
inline constexpr std::size_t kEntryWidth = 64;

struct Settings {
  std::string commString = kDefaultCommString;
  bool soNumero = true;
  std::uint8_t charCr = 13;
};

class Laser final : public peripherals::ReaderDriver<kEntryWidth> {
 public:
  Laser() : ReaderDriver("LASER", 512, 128) {}

  Settings& settings() { return settings_; }
  void readSettings() override;
  void writeSettings() override;

 protected:
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onRemove(std::uint32_t driverId) override;

  std::string commString() const override { return settings_.commString; }
  void poll() override;
  std::int32_t Consulta(std::int32_t* out) override;
  std::int32_t Le() override { return LEITORA_SEMDADOS; }
  void dropPartial() override { code_.clear(); }

 private:
  void take(std::uint8_t byte);

  peripherals::SettingsSection section_{kSection};
  Settings settings_;
  // The code being received, kept from one poll to the next.
  std::string code_;
};

}  // namespace kx::laser
