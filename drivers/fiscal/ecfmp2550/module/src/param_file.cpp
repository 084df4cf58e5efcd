/*
 * Builds the text handed to the fiscal helper program and parses the text it leaves behind.
 * ReadHelperKeys cuts the key texts out of the host's record, ParamText joins them with the other
 * fields, and ParseHelperAnswer reads the result once the program has run. The functions keep no
 * state and touch no file, so the caller does the writing, running and reading.
 */
#include "param_file.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kx/platform/process.h"

namespace kx::ecfmp2550 {
namespace {

// Byte offsets into the record: the first text has 40 bytes, the second 260, and the third runs to
// the record's end.
constexpr std::size_t kPublicAt = 4;
constexpr std::size_t kPrivateAt = 44;
constexpr std::size_t kModulusAt = 304;

// A field filled to its last byte has no NUL, so the length is bounded by its size.
std::string Field(const char* text, std::size_t size) { return {text, strnlen(text, size)}; }

std::string Span(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
  return Field(reinterpret_cast<const char*>(bytes) + from, to - from);
}

bool BreaksLine(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

HelperKeys ReadHelperKeys(const FISCAL_EXECUTAFISCAL& record) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  HelperKeys keys;
  keys.publicExponent = Span(bytes, kPublicAt, kPrivateAt);
  keys.privateExponent = Span(bytes, kPrivateAt, kModulusAt);
  keys.modulus = Span(bytes, kModulusAt, sizeof record);
  return keys;
}

std::optional<std::string> ParamText(const FISCAL_EXECUTAFISCAL& r, const HelperKeys& keys) {
  const std::string dir = Field(r.DirGravacao, sizeof r.DirGravacao);
  const std::string name = Field(r.NomeArqGerado, sizeof r.NomeArqGerado);
  const std::string company = Field(r.RazaoSocial, sizeof r.RazaoSocial);
  const std::string address = Field(r.Endereco, sizeof r.Endereco);
  // All seven texts are checked before anything is built, so a refusal leaves no partial result.
  for (const std::string* s : {&dir, &name, &company, &address, &keys.publicExponent,
                               &keys.privateExponent, &keys.modulus}) {
    if (BreaksLine(*s)) return std::nullopt;
  }
  char numbers[256];
  std::snprintf(numbers, sizeof numbers,
                "DataInicial=%04u%02u%02u\r\nDataFinal=%04u%02u%02u\r\nContInicial=%d\r\n"
                "ContFinal=%d\r\n",
                r.DataInicial.year, r.DataInicial.month, r.DataInicial.day, r.DataFinal.year,
                r.DataFinal.month, r.DataFinal.day, r.ContInicial, r.ContFinal);
  // Funcao must stay the first key: ParseHelperAnswer recognises an unanswered file by it.
  std::string text =
      "Funcao=" + std::to_string(r.Funcao) + "\r\nOpcoes=" + std::to_string(r.Opcoes) +
      "\r\nDirGravacao=" + dir + "\r\nNomeArqGerado=" + name + "\r\n" + numbers +
      "RazaoSocial=" + company + "\r\nEndereco=" + address +
      "\r\nModeloECF=1\r\nExpoentePublico=" + keys.publicExponent +
      "\r\nExpoentePrivado=" + keys.privateExponent + "\r\nModulo=" + keys.modulus + "\r\n";
  return text;
}

HelperAnswer ParseHelperAnswer(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size() && lines.size() < 4) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // Missing lines become empty, so the four indexes below exist even for an empty file.
  lines.resize(4);
  HelperAnswer a;
  // The keys still in place: the program never answered.
  a.answered = lines[0].rfind("Funcao=", 0) != 0;
  // An empty file counts as answered, but not ok and with an empty error.
  if (!a.answered) return a;
  a.ok = !lines[0].empty() && lines[0][0] == '0';
  if (!a.ok) {
    a.error = lines[1];
    return a;
  }
  a.generated = lines[2].substr(0, kGeneratedNameLimit);
  // The line end is added before the cut: 255 characters keep it, 256 or more lose it.
  a.returnText = (lines[3] + "\n").substr(0, kReturnLimit);
  return a;
}

std::string HelperCommandLine(const std::string& programFolder, const std::string& paramPath) {
  return kx::platform::commandLineOf({programFolder + kHelperProgram, paramPath});
}

}  // namespace kx::ecfmp2550
