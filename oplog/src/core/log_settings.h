// A log module's settings: on/off numbers in one section of the main setup
// file, each shown as a check box of the module's dialog 1.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kx::oplog {

struct SettingKey {
  const char* name;
  std::int32_t box;  // the dialog's check box
};

class LogSettings {
 public:
  static constexpr std::size_t kMaxKeys = 4;

  // `section` and `keys` must outlive the object (constants).
  LogSettings(const char* section, std::span<const SettingKey> keys)
      : section_(section), keys_(keys) {}

  // Each number with default 0; nonzero is on.
  void read();
  // Into the default setup file, flushed at once.
  void write() const;

  bool on(std::size_t key) const { return key < values_.size() && values_[key]; }
  void set(std::size_t key, bool value) {
    if (key < values_.size()) values_[key] = value;
  }
  std::span<const SettingKey> keys() const { return keys_; }

 private:
  const char* section_;
  std::span<const SettingKey> keys_;
  std::array<bool, kMaxKeys> values_{};
};

}  // namespace kx::oplog
