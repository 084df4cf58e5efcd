// The Filizola and Urano drivers: the scale answers each request with one
// frame, and the driver asks again after every frame until the reading is
// stable (see steady_weight.h). A driver adds how it asks, which settings
// the port is opened with and how a frame becomes a reading.
#pragma once
#include <cstdint>
#include <string>

#include "kx/peripherals/scale_driver.h"
#include "kx/peripherals/steady_weight.h"

namespace kx::peripherals {

class SteadyScaleDriver : public ScaleDriver {
 protected:
  explicit SteadyScaleDriver(const char* tag) : ScaleDriver(tag) {}

  // The settings the port is opened with.
  virtual std::string portSettings() const = 0;
  // Sends one request for a frame; a closed port takes none.
  virtual void askWeight() = 0;
  // Applies one complete frame (its stored bytes) to reading().
  virtual void parse(const std::string& text) = 0;

  std::int32_t Abre() override;
  std::int32_t Limpa() override;
  void enabled() override;

  // Applies a complete frame and asks again while the weight is not stable.
  void take(const std::string& text);
  // What DrvBALANCA_LePeso answers; a caller that passes no place for the
  // weight still gets the status.
  std::int32_t report(double* out) const;

  ScaleReading& reading() { return reading_; }

 private:
  ScaleReading reading_;
};

}  // namespace kx::peripherals
