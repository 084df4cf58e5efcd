// TXTPLU: a product line, its special prices and its promotion as a REGPLU.
#include <cstring>

#include "kx/data/fields.h"
#include "kx/data/txtplu.h"

namespace kx::data {
namespace {

void exportBase(const char* line, REGPLU& out) {
  codeField(out.CODIGO, line, 0, 7);
  codeField(out.EAN, line, 7, 13);
  textField(out.DESCR, line, 20, 40);
  out.PRECO = valueField(line, 60, 10, 2);
  out.DESCONTO = valueField(line, 70, 4, 2);
  out.PRECO2 = valueField(line, 74, 10, 2);
  out.DEPTO = numberField(line, 84, 2);
  textField(out.UNIDADE, line, 86, 2);
  out.SITTRIB = static_cast<std::uint8_t>(line[88]);
  out.USAPESO = digitField(line, 103);
  out.PEDEVEND = digitField(line, 104);
  out.TEMDESC = digitField(line, 105);
  out.PEDEPRECO = digitField(line, 106);
  out.VALOR1 = valueField(line, 107, 10, 3);
  out.VALOR2 = valueField(line, 117, 10, 2);
  out.VALOR3 = valueField(line, 127, 10, 2);
  out.VALOR4 = valueField(line, 137, 10, 2);
  textField(out.LABO, line, 147, 15);
  out.DABAIXA = static_cast<std::uint8_t>(numberField(line, 162, 1));
  out.NUMERO1 = static_cast<std::int16_t>(numberField(line, 163, 4));
  out.RESERV = numberField(line, 167, 8);
  out.INATIVO = static_cast<std::uint8_t>(numberField(line, 175, 1));
  out.NUMERO2 = static_cast<std::int16_t>(numberField(line, 176, 5));
  textField(out.TEXTO, line, 181, 13);
}

void applyPromotion(const char* line, REGPLU& out) {
  const double promotionPrice = valueField(line, 7, 10, 2);
  if (!(promotionPrice > 0.01) || !(promotionPrice < out.PRECO)) return;
  // Each lookup takes the date anew, so an object kept open across
  // midnight applies the new day's promotions.
  char day[9];
  todayText(day);
  if (std::memcmp(line + 17, day, 8) > 0 || std::memcmp(line + 25, day, 8) < 0) return;
  out.PRECO2 = out.PRECO;
  out.PRECO = promotionPrice;
  out.DESCONTO = 0.0;
}

}  // namespace

void TXTPLU::Exporta(void* output) {
  if (output == nullptr) return;
  REGPLU product;
  std::memset(&product, 0, sizeof product);
  exportBase(base_.record(), product);
  if (special_.isOpen() && special_.hasCurrent()) {
    for (int level = 0; level < 5; ++level) {
      product.PRECOS[level] = valueField(special_.record(), 7 + 10 * level, 10, 2);
    }
  }
  if (promotion_.isOpen() && promotion_.hasCurrent()) applyPromotion(promotion_.record(), product);
  std::memcpy(output, &product, sizeof product);
}

}  // namespace kx::data
