// param.txt, the exchange with the fiscal helper program: the keys the
// driver writes, and the answer the program leaves in the same file.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "kx/fiscal/records.h"

namespace kx::ecfmp2550 {

inline constexpr const char* kHelperProgram = "kxfiscal.exe";
inline constexpr const char* kParamFile = "param.txt";
inline constexpr std::size_t kCommandLineLimit = 384;
inline constexpr std::size_t kGeneratedNameLimit = 255;
inline constexpr std::size_t kReturnLimit = 256;

// The three key texts of function 7, each read no further than its own
// place in the record.
struct HelperKeys {
  std::string publicExponent;
  std::string privateExponent;
  std::string modulus;
};
HelperKeys ReadHelperKeys(const FISCAL_EXECUTAFISCAL& record);

// The host's texts as written; nothing when one would break a line (a line
// end in a text would add keys of its own).
std::optional<std::string> ParamText(const FISCAL_EXECUTAFISCAL& record, const HelperKeys& keys);

struct HelperAnswer {
  bool ok = false;         // line 1 begins with '0'
  bool answered = false;   // the program rewrote the file
  std::string error;       // line 2 when not ok
  std::string generated;   // line 3, at most 255 characters
  std::string returnText;  // line 4 with its line end, at most 256 characters
};
HelperAnswer ParseHelperAnswer(const std::string& file);

// The command line: the program and the file, each quoted when it holds blanks.
std::string HelperCommandLine(const std::string& programFolder, const std::string& paramPath);

}  // namespace kx::ecfmp2550
