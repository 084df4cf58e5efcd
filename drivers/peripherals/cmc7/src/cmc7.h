// cmc7.d32: the reader message set for a serial CMC-7 document reader. The
// reader sends each cheque's line as text ended by LF (protocol 1) or as an
// STX ... ETX block with a check byte, acknowledged by the driver (protocol 2).
#pragma once
#include <cstdint>
#include <string>

#include "kx/peripherals/reader_driver.h"
#include "kx/peripherals/settings.h"

namespace kx::cmc7 {

inline constexpr const char* kSection = "CMC7";
inline constexpr const char* kDefaultCommString = "COM2:2400,N,7,2";
inline constexpr std::size_t kEntryWidth = 128;

struct Settings {
  std::string commString = kDefaultCommString;
  std::uint32_t protocol = 2;
};

class Cmc7 final : public peripherals::ReaderDriver<kEntryWidth> {
 public:
  Cmc7() : ReaderDriver("CMC7", 2048, 2048) {}

  Settings& settings() { return settings_; }
  void readSettings() override;
  void writeSettings() override;

 protected:
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;

  std::string commString() const override { return settings_.commString; }
  void poll() override;

 private:
  enum class Block { kKept, kDropped, kTimedOut };
  Block receiveBlock(std::string& text, std::size_t& read);
  Block receiveLine(std::int32_t first, std::string& text, std::size_t& read);
  void keepCleaned(const std::string& text);

  peripherals::SettingsSection section_{kSection};
  Settings settings_;
};

}  // namespace kx::cmc7
