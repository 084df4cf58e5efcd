// A defect of a package, a block or a version literal; what() is the text
// the updater logs (Windows-1252).
#pragma once
#include <stdexcept>
#include <string>

namespace kx::upgrader {

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Arquivo "<name>" inválido!", or "Arquivo inválido!" without a name.
PackageError invalidFile(const std::string& name);

}  // namespace kx::upgrader
