// A driver's settings section in the main setup file. Each call selects the
// main setup file first: the selection is shared by every module of the
// process, and another module may have changed it since.
#pragma once
#include <cstdint>
#include <string>

namespace kx::peripherals {

// The longest CommString a driver keeps.
inline constexpr std::size_t kCommStringLimit = 79;

class SettingsSection {
 public:
  explicit SettingsSection(const char* section) : section_(section) {}

  std::string text(const char* key, const char* defaultValue,
                   std::size_t limit = kCommStringLimit) const;
  std::uint32_t number(const char* key, std::uint32_t defaultValue) const;
  bool writeText(const char* key, const std::string& value) const;
  bool writeNumber(const char* key, std::uint32_t value) const;
  bool erase() const;
  void flush() const;

 private:
  const char* section_;
};

}  // namespace kx::peripherals
