/*
 * Decodes fixed-width text lines of the three agreement tables into the packed records of the
 * front-end. Each class names its file to REGFIXO and overrides Exporta, which cuts the current
 * line at fixed offsets. The factory functions return the tables as REGFIXO, so callers depend on
 * that interface alone.
 */
#include "conv_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convdata_records.h"
#include "kx/data/fields.h"

namespace kx::data {
namespace {

class TXTCONV final : public REGFIXO {
 public:
  explicit TXTCONV(TableEnv& env) : REGFIXO(env, {"CVNE", "CNVEMP.TXT", 54}) {}
  void Exporta(void* output) override {
    if (output == nullptr) return;
    REGCONV out;
    std::memcpy(&out, output, sizeof out);
    const char* line = record();
    codeField(out.Codigo, line, 0, 7);
    textField(out.Nome, line, 7, 40);
    out.Numero = numberField(line, 47, 4);
    // Built from zero, so no bit the caller left survives. A line ending in 0010M10 gives 4 for
    // the number, 0x2000 for M and 0x8002 for the 1: 0xA006 in all.
    out.Flags = 0;
    if (out.Numero != 0) out.Flags |= 4;
    // Only '0' means off here and in the next test; a blank counts as on.
    if (line[52] != '0') out.Flags |= 0x8002;
    if (line[53] != '0') out.Flags |= 0x800;
    switch (line[51]) {
      case 'M':
        out.Flags |= 0x2000;
        break;
      case 'O':
        out.Flags |= 0x4000;
        break;
      case 'T':
        out.Flags |= 0x1000;
        break;
      default:
        break;
    }
    std::memcpy(output, &out, sizeof out);
  }
};

// A company code text as the 7-digit key prefix the table holds.
void companyCode(const char* text, char (&out)[16]) {
  // Pads but does not cut: "12" becomes 0000012, null or empty text 0000000, and a code of more
  // than seven digits stays longer.
  std::snprintf(out, sizeof out, "%07lu", std::strtoul(text != nullptr ? text : "", nullptr, 10));
}

class TXTCONVFUNC final : public REGFIXO {
 public:
  explicit TXTCONVFUNC(TableEnv& env) : REGFIXO(env, {"CVNF", "CNVFUNC.TXT", 77, false, true}) {}

  // A range names companies: every employee from the lower to the upper one.
  bool Faixa(const char* lower, const char* upper) override {
    // Without an upper bound this is no company range, and the lower text goes to the base class
    // unchanged.
    if (upper == nullptr) return REGFIXO::Faixa(lower, nullptr);
    char from[16];
    char to[16];
    companyCode(lower, from);
    companyCode(upper, to);
    return REGFIXO::Faixa(from, to);
  }

  void Exporta(void* output) override {
    if (output == nullptr) return;
    // Only the fields are written: the front-end's bytes between them stay.
    REGCONVFUNC out;
    std::memcpy(&out, output, sizeof out);
    const char* line = record();
    // In the line the company takes positions 0 to 6 and the employee 7 to 22. Chave gets the
    // employee part alone; the company goes to Empresa.
    codeField(out.Chave, line, 7, 16);
    textField(out.Nome, line, 23, 40);
    codeField(out.Empresa, line, 0, 7);
    out.Valor = valueField(line, 67, 10, 2);
    out.Numero = numberField(line, 63, 4);
    std::memcpy(output, &out, sizeof out);
  }
};

class TXTMSGCONV final : public REGFIXO {
 public:
  explicit TXTMSGCONV(TableEnv& env) : REGFIXO(env, {"CVNM", "CNVMSGOP.TXT", 520}) {}
  void Exporta(void* output) override {
    if (output == nullptr) return;
    REGMSGCONV out;
    std::memcpy(&out, output, sizeof out);
    codeField(out.Codigo, record(), 0, 7);
    textField(out.Texto, record(), 7, 512);
    std::memcpy(output, &out, sizeof out);
  }
};

}  // namespace

std::unique_ptr<REGFIXO> makeTXTCONV(TableEnv& env) { return std::make_unique<TXTCONV>(env); }
std::unique_ptr<REGFIXO> makeTXTCONVFUNC(TableEnv& env) {
  return std::make_unique<TXTCONVFUNC>(env);
}
std::unique_ptr<REGFIXO> makeTXTMSGCONV(TableEnv& env) { return std::make_unique<TXTMSGCONV>(env); }

}  // namespace kx::data
