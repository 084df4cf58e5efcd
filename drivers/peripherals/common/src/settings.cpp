/*
 * Maps each operation to a file selection and one KXAUX profile call. No value is kept here, so a
 * later read asks the profile library again. The writing methods and erase() turn a nonzero result
 * into true.
 */
#include "kx/peripherals/settings.h"

#include <vector>

#include "kx/kxaux/profile.h"

namespace kx::peripherals {

std::string SettingsSection::text(const char* key, const char* defaultValue,
                                  std::size_t limit) const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  // One byte more than `limit`, for the closing NUL: a limit of 79 gives 80 bytes.
  std::vector<char> buffer(limit + 1, '\0');
  const std::uint32_t n = KXAUX_GetProfileString(section_, key, defaultValue, buffer.data(),
                                                 static_cast<std::uint32_t>(buffer.size()));
  // With an 80-byte buffer, an `n` of 80 or more yields 79 characters, so the copy never runs past
  // the buffer.
  return std::string(buffer.data(), n < buffer.size() ? n : buffer.size() - 1);
}

std::uint32_t SettingsSection::number(const char* key, std::uint32_t defaultValue) const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  return KXAUX_GetProfileNumber(section_, key, defaultValue);
}

bool SettingsSection::writeText(const char* key, const std::string& value) const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  return KXAUX_WriteProfileString(section_, key, value.c_str()) != 0;
}

bool SettingsSection::writeNumber(const char* key, std::uint32_t value) const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  return KXAUX_WriteProfileNumber(section_, key, value) != 0;
}

bool SettingsSection::erase() const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  return KXAUX_EraseProfileSection(section_) != 0;
}

void SettingsSection::flush() const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  KXAUX_ProfFlush();
}

}  // namespace kx::peripherals
