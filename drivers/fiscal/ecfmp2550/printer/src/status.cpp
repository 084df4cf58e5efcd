/*
 * Two printer status bytes and a flags byte become Portuguese texts through tables indexed by bit
 * number, bit 0 being the lowest. StatusErrorText picks a single text for the pair, the first
 * match in a fixed order, while the three line functions share Lines to list every set bit that
 * has a text. The error tables and the info tables are separate, so a bit can be worded
 * differently, or be silent, in one of them.
 */
#include "kx/ecfmp2550/status.h"

namespace kx::ecfmp2550 {
namespace {

// The null entries, bits 1, 6 and 7, must stay out of the bit list in StatusErrorText: building a
// std::string from a null pointer is undefined.
constexpr const char* kSt1Errors[8] = {"Número de Parâmetros de CMD Inválido",
                                       nullptr,
                                       "Comando Inexistente",
                                       "Primeiro dado não foi ESC",
                                       "Impressora em Erro",
                                       "Erro no Relógio",
                                       nullptr,
                                       nullptr};
constexpr const char* kSt2Errors[8] = {nullptr,
                                       "CGC/IE Não Programada",
                                       "Cancelamento Inválido",
                                       "Muitas Aliquotas Programadas",
                                       "Alíquota Não Programada",
                                       "Erro na Memória Fiscal",
                                       "Erro na Memória Fiscal",
                                       "Parâmetro Inválido"};
constexpr const char* kSt1Info[8] = {"N.Param Invalido",   "Cupom Aberto", "Comando Inexistente",
                                     "Comando Sem Escape", "COM ERRO",     "ERRO NO RELÓGIO",
                                     "Pouco Papel",        "Sem Papel"};
constexpr const char* kSt2Info[8] = {
    "Comando Não Executado",  "Sem CGC e IE",     "Canc. Inválido", "Muitas Alíquotas",
    "Alíquota Não Progamada", "Erro Mem. Fiscal", nullptr,          "Param. Inválido"};
constexpr const char* kFlagInfo[8] = {"Cupom Aberto",
                                      "Fechamento Iniciado",
                                      "Horário de Verão",
                                      "Redução Já Efetuada",
                                      nullptr,
                                      "Pode Cancelar",
                                      nullptr,
                                      "Memória Fiscal CHEIA"};

std::vector<std::string> Lines(std::uint8_t bits, const char* const (&texts)[8]) {
  std::vector<std::string> lines;
  for (int bit = 0; bit < 8; ++bit) {
    // Bits without a text are skipped, so 0x40 gives no lines from kSt2Info, and 0x06 gives two,
    // lowest bit first.
    if ((bits >> bit & 1) != 0 && texts[bit] != nullptr) lines.emplace_back(texts[bit]);
  }
  return lines;
}

}  // namespace

std::string StatusErrorText(std::uint8_t st1, std::uint8_t st2) {
  if (st1 == 0 && st2 == 0) return "Sem Erro";
  // The first byte wins over the second, and the lowest listed bit wins within it: 0x24 has bits 2
  // and 5 set and returns the text of bit 2.
  for (const int bit : {0, 2, 3, 4, 5}) {
    if ((st1 >> bit & 1) != 0) return kSt1Errors[bit];
  }
  // Starts at 1 because entry 0 is null. With st1 0x02 and st2 0x01 neither loop matches, and the
  // undetermined text is returned.
  for (int bit = 1; bit < 8; ++bit) {
    if ((st2 >> bit & 1) != 0) return kSt2Errors[bit];
  }
  return "Erro Indeterminado";
}

std::vector<std::string> St1Lines(std::uint8_t st1) { return Lines(st1, kSt1Info); }
std::vector<std::string> St2Lines(std::uint8_t st2) { return Lines(st2, kSt2Info); }
std::vector<std::string> FlagLines(std::uint8_t flags) { return Lines(flags, kFlagInfo); }

}  // namespace kx::ecfmp2550
