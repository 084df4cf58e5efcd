#include "kx/upgrader/version_kxp.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "kx/upgrader/package_error.h"

namespace kx::upgrader {
namespace {

std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '-') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

PackageError invalidLiteral(const std::string& text) {
  return PackageError("Versao literal \"" + text + "\" inv\xE1lida!");
}

// Whole decimal value, refused when it would not fit.
bool numberOf(const std::string& digits, long long* value) {
  if (!allDigits(digits) || digits.size() > 18) return false;
  *value = std::stoll(digits);
  return true;
}

std::string keyOf(const VersaoKxp& version) {
  std::string name = version.name;
  if (name.size() > 10) name = name.substr(name.size() - 10);
  char number[32];
  std::snprintf(number, sizeof number, "%02lld", version.number);
  return std::string(10 - name.size(), '0') + name + number;
}

}  // namespace

VersaoKxp VersaoKxp::parseName(const std::string& fileName) {
  const std::vector<std::string> parts = fields(lowered(fileName));
  VersaoKxp version;
  if (parts.size() < 3) throw invalidLiteral(fileName);
  if (parts[0] == "kx2w") {
    version.kind = 0;
  } else if (parts[0] == "kx2x") {
    version.kind = 1;
  } else {
    throw invalidLiteral(fileName);
  }
  if (parts[1].empty() || parts[1].size() > 5) throw invalidLiteral(fileName);
  version.name = parts[1];
  const std::string& third = parts[2];
  if (third.size() < 2 || !isDigit(third[0]) || !isDigit(third[1])) throw invalidLiteral(fileName);
  version.number = (third[0] - '0') * 10 + (third[1] - '0');
  if (parts.size() > 3) {
    // Taken whole, extension included: "07-1.kxp" carries no build and is
    // refused, so an older package named without one is installed instead.
    long long value = 0;
    if (!numberOf(parts[3], &value)) throw invalidLiteral(fileName);
    version.build = static_cast<int>(value % 1000);
  }
  return version;
}

VersaoKxp VersaoKxp::parseKey(const std::string& literal) {
  if (literal.empty()) return {};
  const std::vector<std::string> parts = fields(lowered(literal));
  VersaoKxp version;
  if (parts.size() < 2 || parts[0].empty() || parts[0].size() > 5) throw invalidLiteral(literal);
  version.name = parts[0];
  if (!numberOf(parts[1], &version.number)) throw invalidLiteral(literal);
  return version;
}

int VersaoKxp::compare(const VersaoKxp& other) const {
  const int order = lowered(keyOf(*this)).compare(lowered(keyOf(other)));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string VersaoKxp::text() const {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", static_cast<int>(this->number % 100));
  return name + "-" + number;
}

}  // namespace kx::upgrader
