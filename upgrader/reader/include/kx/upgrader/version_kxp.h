// The version literal that names and orders packages (TVersaoKXP).
#pragma once
#include <string>

namespace kx::upgrader {

struct VersaoKxp {
  int kind = 0;          // 0 "kx2w", 1 "kx2x"
  long long number = 0;  // 0..99 from a file name, the whole value from a key
  std::string name;      // 1 to 5 characters, lower case
  int build = 0;         // 0..999

  // "kx2w-loja-07[-build].kxp" (case-blind); throws PackageError.
  static VersaoKxp parseName(const std::string& fileName);
  // "loja-7" (case-blind); an empty text gives an empty version; throws PackageError.
  static VersaoKxp parseKey(const std::string& literal);

  // <0, 0, >0; "newer" is > 0. Name and number only.
  int compare(const VersaoKxp& other) const;
  // The name, '-', the number modulo 100 as two digits.
  std::string text() const;
  bool empty() const { return name.empty() && number == 0; }
};

}  // namespace kx::upgrader
