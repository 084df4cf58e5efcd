// A driver whose settings are read when it is loaded and written when it is
// installed, so that the setup file always holds every key it uses.
#pragma once
#include <cstdint>

#include "kx/module_entry.h"

namespace kx::peripherals {

class ConfiguredDriver : public module::Module {
 public:
  virtual void readSettings() = 0;
  virtual void writeSettings() = 0;

 protected:
  explicit ConfiguredDriver(const char* tag) : Module(tag) {}

  std::int32_t onLoad(std::uint32_t) override {
    readSettings();
    return 1;
  }
  std::int32_t onInstall(std::uint32_t) override {
    writeSettings();
    return 1;
  }
};

}  // namespace kx::peripherals
