// Sets (or, with nullopt, removes) an environment variable for one scope.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

#include "kx/platform/environment.h"

namespace kx::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    kx::platform::setEnvironment(name_.c_str(), value ? value->c_str() : nullptr);
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kx::testing
