// A test packager for update packages: writes the package format the updater
// reads, with the defects a test asks for, and small zip archives (stored
// entries) with chosen names, times and defects.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/upgrader/package_format.h"

namespace kx::testing {

struct BlockOptions {
  std::string magic = "asf";
  int headerLength = 48;
  int kind = 1;
  int day = 17, month = 12, year = 2026, hour = 10, minute = 30;
  std::uint32_t stateSeed = 0x1234567u;  // varies the digest's starting state
};

// One scrambled block carrying `payload`.
std::string buildBlock(const kx::upgrader::PackageFormat& format, const std::string& payload,
                       const BlockOptions& options = {});

struct PackageOptions {
  BlockOptions info, data;
  std::optional<std::uint32_t> statedInfoLength;  // a length word that lies
  std::size_t lengthWordBytes = 8;                // fewer: short length words
  std::uint32_t firstWord = 0x00C0FFEEu;
};

// The package bytes: length words, information block, data block.
std::string buildPackage(const kx::upgrader::PackageFormat& format, const std::string& infoText,
                         const std::string& zip, const PackageOptions& options = {});

// The information text for a version, with optional description lines.
std::string infoText(const std::string& idVersao, const std::string& descricao = {});

struct ZipEntry {
  std::string name;
  std::string data;
  // DOS date and time of the entry.
  int year = 2026, month = 11, day = 5, hour = 14, minute = 20, second = 40;
  bool badCrc = false;
  bool encrypted = false;
  bool utf8 = false;
};

// A zip archive of stored entries, as the packager's zip tool would write it.
std::string buildZip(const std::vector<ZipEntry>& entries);

}  // namespace kx::testing
