#include "simple_tables.h"

#include <cstring>

#include "flatfiles_records.h"
#include "kx/data/fields.h"

namespace kx::data {
namespace {

// A single-file table whose export is one function of the line.
template <typename Record, void (*Fill)(const char* line, Record& out), bool Zeroed>
class SimpleTable : public REGFIXO {
 public:
  SimpleTable(TableEnv& env, const TableLayout& layout) : REGFIXO(env, layout) {}
  void Exporta(void* output) override {
    if (output == nullptr) return;
    Record record;
    if (Zeroed) {
      std::memset(&record, 0, sizeof record);
    } else {
      std::memcpy(&record, output, sizeof record);
    }
    Fill(this->record(), record);
    std::memcpy(output, &record, sizeof record);
  }
};

void fillVend(const char* line, REGVEND& out) {
  codeField(out.Codigo, line, 0, 8);
  textField(out.Nome, line, 8, 40);
}

void fillTpaid(const char* line, REGTPAID& out) {
  out.Id = numberField(line, 0, 4);
  textField(out.Nome, line, 4, 40);
  for (int i = 0; i < 3; ++i) {
    const std::int32_t n = numberField(line, 44 + 4 * i, 4);
    if (n == 9999) continue;
    out.Percentual[i] = n / 100.0;
    out.Flags |= 1 << i;
  }
  if (line[56] == '1') out.Flags |= 8;
}

void fillTpapreco(const char* line, REGTPAPRECO& out) {
  out.Id = numberField(line, 0, 4);
  codeField(out.Codigo, line, 4, 7);
  out.Preco = valueField(line, 11, 10, 2);
}

void fillConccel(const char* line, REGCONCCEL& out) {
  out.Numero1 = numberField(line, 0, 7);
  out.Numero2 = numberField(line, 22, 7);
  textField(out.Texto1, line, 7, 15);
  textField(out.Texto2, line, 29, 2);
}

void fillMotcan(const char* line, REGMOTCAN& out) {
  out.Codigo = static_cast<std::int16_t>(numberField(line, 0, 3));
  textField(out.Texto, line, 3, 30);
  out.Flag1 = line[33] == '1' ? 1 : 0;
  out.Flag2 = line[34] == '1' ? 1 : 0;
}

void fillAtacarejo(const char* line, REGATACAREJO& out) {
  codeField(out.Codigo, line, 0, 13);
  out.Quantidade = numberField(line, 13, 7);
  out.Preco = valueField(line, 20, 12, 2);
}

}  // namespace

std::unique_ptr<REGFIXO> makeTXTVEND(TableEnv& env) {
  return std::make_unique<SimpleTable<REGVEND, fillVend, true>>(
      env, TableLayout{"VEND", "cvendb.txt", 48});
}
std::unique_ptr<REGFIXO> makeTXTTPAID(TableEnv& env) {
  return std::make_unique<SimpleTable<REGTPAID, fillTpaid, true>>(
      env, TableLayout{"TPAI", "ctpaid.txt", 57});
}
std::unique_ptr<REGFIXO> makeTXTTPAPRECO(TableEnv& env) {
  return std::make_unique<SimpleTable<REGTPAPRECO, fillTpapreco, false>>(
      env, TableLayout{"TPAP", "ctpaprc.txt", 21});
}
std::unique_ptr<REGFIXO> makeTXTCONCCEL(TableEnv& env) {
  return std::make_unique<SimpleTable<REGCONCCEL, fillConccel, false>>(
      env, TableLayout{"CCEL", "conccel.txt", 31});
}
std::unique_ptr<REGFIXO> makeTXTMOTCAN(TableEnv& env) {
  return std::make_unique<SimpleTable<REGMOTCAN, fillMotcan, true>>(
      env, TableLayout{"MOTC", "MOTCAN.TXT", 35});
}
std::unique_ptr<REGFIXO> makeTXTATACAREJO(TableEnv& env) {
  return std::make_unique<SimpleTable<REGATACAREJO, fillAtacarejo, false>>(
      env, TableLayout{"ATAC", "cataca.txt", 32});
}

}  // namespace kx::data
