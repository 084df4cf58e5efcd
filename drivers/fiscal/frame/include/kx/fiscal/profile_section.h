// One section of the setup file kxaux32 has selected now.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kx::fiscal {

class ProfileSection {
 public:
  explicit ProfileSection(std::string section) : section_(std::move(section)) {}

  const std::string& name() const { return section_; }
  // A missing key gives the default; the text is cut at size - 1 bytes.
  std::string getString(const char* key, const char* defaultValue, std::uint32_t size = 256) const;
  std::uint32_t getNumber(const char* key, std::uint32_t defaultValue) const;
  // `count` numbers, 0 where the key has none.
  std::vector<std::int32_t> getNumbers(const char* key, std::int32_t count) const;

  bool writeString(const char* key, const std::string& value) const;
  bool writeNumber(const char* key, std::uint32_t value) const;
  bool writeNumbers(const char* key, const std::vector<std::int32_t>& values) const;
  // Removes the key from the section.
  bool erase(const char* key) const;

 private:
  std::string section_;
};

}  // namespace kx::fiscal
