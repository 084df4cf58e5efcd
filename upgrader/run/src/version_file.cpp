/*
 * Parses the version file, a list of name=value lines, into an ArquivoVersao. Names match without
 * regard to ASCII case, unknown names are skipped and a repeated name keeps its last value. It
 * fails only if the file cannot be read; bad numbers become 0.
 */
#include "kx/upgrader/version_file.h"

#include <cstdlib>

#include "kx/platform/errors.h"
#include "kx/upgrader/folders.h"

namespace kx::upgrader {
namespace {

// Changes only A to Z, so accented bytes stay as they are in whatever locale.
std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The whole text must be a number: "34" gives 34, while "34x", "34 " and an empty text give 0.
long integerOf(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' ? 0 : value;
}

}  // namespace

bool readVersionFile(const std::string& path, ArquivoVersao* out, std::string* error) {
  *out = {};
  std::string text;
  if (!readWholeFile(path, &text)) {
    *error = "Arquivo \"" + path + "\" inacessível (erro " +
             std::to_string(kx::platform::lastError()) + ")";
    return false;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline still counts; at then passes the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // A carriage return left on "build=34" would make integerOf give 0.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Splits at the first equals sign, so "cmd=a.exe /x=1" keeps "a.exe /x=1" as its value. Spaces
    // are not trimmed: "build =5" matches no name.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = lowered(line.substr(0, equals));
    const std::string value = line.substr(equals + 1);
    if (key == "cmd")
      out->cmd = value;
    else if (key == "versao")
      out->versao = value;
    else if (key == "release")
      out->release = value;
    else if (key == "build")
      out->build = integerOf(value);
    else if (key == "dirserv")
      out->dirserv = normalisedFolder(value);
    else if (key == "dirterm")
      out->dirterm = normalisedFolder(value);
    else if (key == "ncaixa")
      out->ncaixa = integerOf(value);
    else if (key == "descricao")
      out->descricao = value;
    else if (key == "profile")
      out->profile = value;
    else if (key == "modulo")
      out->modulo = value;
  }
  return true;
}

}  // namespace kx::upgrader
