// scale9094.d32: the checkout-scale message set for Toledo 9094/2096
// scales. By default the scale sends its weight unasked, SO ... CR; with
// UsaSTX it answers each ENQ with STX PPPPP ETX; with IgnoraProtocolo the
// digits of each CR-ended line are the weight. The driver reports the last
// stable weight: a new weight counts only once it was read often enough.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "kx/peripherals/balanca.h"
#include "kx/peripherals/scale_driver.h"
#include "kx/peripherals/settings.h"

namespace kx::scale9094 {

inline constexpr const char* kSection = "ToledoCaixa";
inline constexpr const char* kDefaultCommString = "COM1:4800,E,7,2";
inline constexpr const char* kStxCommString = "COM1:2400,N,8,1";

struct Settings {
  std::string commString = kDefaultCommString;
  bool ignoraProtocolo = false;
  bool usaStx = false;
};

enum class Mode { kDefault = 0, kStx = 1, kDigits = 2 };

class Scale9094 final : public peripherals::ScaleDriver {
 public:
  Scale9094() : ScaleDriver("TLD") {}

  Settings& settings() { return settings_; }
  void readSettings() override;
  void writeSettings() override;

 protected:
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;

  std::int32_t Abre() override;
  std::int32_t Fecha() override;
  std::int32_t LePeso(double* out) override;
  std::int32_t Limpa() override;
  void enabled() override;
  void disabled() override { trace("DESABILITOU"); }

 private:
  Mode mode() const;
  void readFrame();
  void takeContinuous(const std::string& text);
  // `stored`: the bytes the frame held, its NUL and what followed included.
  void takeStx(const std::string& text, std::size_t stored);
  void takeDigits(const std::string& text, std::size_t stored);
  // The stability rule; false when the reading passed the threshold (the
  // caller then stops there).
  bool settle(double w, bool notAboveZeroIsZero);
  void sendEnq(const char* tracedAs);

  peripherals::SettingsSection section_{kSection};
  Settings settings_;
  double current_ = 0;
  double stable_ = 0;                 // what DrvBALANCA_LePeso reports
  std::array<double, 3> previous_{};  // one per mode
  std::uint32_t counter_ = 0;
  std::uint32_t threshold_ = 4;
  std::int32_t status_ = PESO_ZERO;
};

}  // namespace kx::scale9094
