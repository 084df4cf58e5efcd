// The version file the calling program writes for the updater: name=value
// lines, names without regard to case.
#pragma once
#include <string>

namespace kx::upgrader {

struct ArquivoVersao {
  std::string cmd, versao, release, dirserv, dirterm, descricao, profile, modulo;
  long ncaixa = 0;
  long build = 0;
};

// Reads `path`; false with *error set when the file cannot be read.
bool readVersionFile(const std::string& path, ArquivoVersao* out, std::string* error);

}  // namespace kx::upgrader
