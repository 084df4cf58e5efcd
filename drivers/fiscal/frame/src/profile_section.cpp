#include "kx/fiscal/profile_section.h"

#include "kx/kxaux/profile.h"

namespace kx::fiscal {

std::string ProfileSection::getString(const char* key, const char* defaultValue,
                                      std::uint32_t size) const {
  std::string buffer(size == 0 ? 1 : size, '\0');
  const std::uint32_t n = KXAUX_GetProfileString(section_.c_str(), key, defaultValue, buffer.data(),
                                                 static_cast<std::uint32_t>(buffer.size()));
  buffer.resize(n < buffer.size() ? n : buffer.size() - 1);
  return buffer;
}

std::uint32_t ProfileSection::getNumber(const char* key, std::uint32_t defaultValue) const {
  return KXAUX_GetProfileNumber(section_.c_str(), key, defaultValue);
}

std::vector<std::int32_t> ProfileSection::getNumbers(const char* key, std::int32_t count) const {
  std::vector<std::int32_t> values(static_cast<std::size_t>(count > 0 ? count : 0), 0);
  if (!values.empty()) KXAUX_GetProfileNumberArray(section_.c_str(), key, values.data(), count);
  return values;
}

bool ProfileSection::writeString(const char* key, const std::string& value) const {
  return KXAUX_WriteProfileString(section_.c_str(), key, value.c_str()) != 0;
}

bool ProfileSection::writeNumber(const char* key, std::uint32_t value) const {
  return KXAUX_WriteProfileNumber(section_.c_str(), key, value) != 0;
}

bool ProfileSection::writeNumbers(const char* key, const std::vector<std::int32_t>& values) const {
  return KXAUX_WriteProfileNumberArray(section_.c_str(), key, values.data(),
                                       static_cast<std::int32_t>(values.size())) != 0;
}

bool ProfileSection::erase(const char* key) const {
  return KXAUX_WriteProfileString(section_.c_str(), key, nullptr) != 0;
}

}  // namespace kx::fiscal
