#include "kx/testing/fake_registry.h"

#include <cstring>

#include "kx/platform/errors.h"

namespace kx::testing {
namespace {

FakeRegistry* installed = nullptr;

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string keyOf(kx::platform::RegistryRoot root, const std::string& subKey) {
  return std::to_string(static_cast<std::uint32_t>(root)) + ":" + lowered(subKey);
}

}  // namespace

FakeRegistry::FakeRegistry() : previous_(installed) { installed = this; }

FakeRegistry::~FakeRegistry() { installed = previous_; }

FakeRegistry* FakeRegistry::current() { return installed; }

void FakeRegistry::createKey(kx::platform::RegistryRoot root, const std::string& subKey) {
  keys_[keyOf(root, subKey)];
}

void FakeRegistry::setValue(kx::platform::RegistryRoot root, const std::string& subKey,
                            const std::string& valueName, const std::string& value) {
  keys_[keyOf(root, subKey)][lowered(valueName)] = value;
}

std::uint32_t FakeRegistry::read(kx::platform::RegistryRoot root, const char* subKey,
                                 const char* valueName, char* buffer, std::uint32_t* size) const {
  if (size == nullptr) return kx::platform::kErrInvalidParameter;
  const auto key = keys_.find(keyOf(root, subKey == nullptr ? "" : subKey));
  if (key == keys_.end()) return kx::platform::kErrFileNotFound;
  const auto value = key->second.find(lowered(valueName == nullptr ? "" : valueName));
  if (value == key->second.end()) return kx::platform::kErrFileNotFound;
  const auto needed = static_cast<std::uint32_t>(value->second.size() + 1);
  if (buffer != nullptr && needed > *size) {
    *size = needed;
    return kx::platform::kErrMoreData;
  }
  if (buffer != nullptr) std::memcpy(buffer, value->second.c_str(), needed);
  *size = needed;
  return kx::platform::kErrSuccess;
}

}  // namespace kx::testing
