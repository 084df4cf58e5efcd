// Cheques: the station's state, the currency names and the cheque itself.
#include <cstdio>
#include <cstring>

#include "bank_layouts.h"
#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/station.h"
#include "mp2550_driver.h"

namespace kx::ecfmp2550 {
namespace {

// Fills in and sends a cheque, one step per call, steered by the station byte read afresh each
// time. PreparaCheque answers 0 once the station shows state 4, and DRVRET_TIMEOUT while it is not
// there yet, even right after sending the cheque. Currency names go out before the first cheque,
// with currencySent_ remembering that, and ChequeLayoutFor supplies the bank's bytes that end the
// command.
constexpr std::uint32_t kChequeMs = 4000;

}  // namespace

std::array<std::uint8_t, 13> ChequeLayoutFor(std::int32_t bank) {
  // A bank not in the table keeps the default layout.
  const BankLayout* found = &kDefaultBankLayout;
  for (const BankLayout& b : kBankLayouts) {
    if (b.bank == bank) {
      found = &b;
      break;
    }
  }
  std::array<std::uint8_t, 13> bytes = found->bytes;
  for (std::size_t i = 0; i < 8; ++i) {
    // Integer division rounds down: 30 gives 27, 1 gives 0 and is raised to 1, 75 gives 68 and is
    // cut to 64.
    unsigned v = bytes[i] * 68u / 75u;
    if (v < 1) v = 1;
    if (v > 64) v = 64;
    bytes[i] = static_cast<std::uint8_t>(v);
  }
  return bytes;
}

std::int32_t Mp2550::PreparaCheque(const FISCAL_CHEQUE* host) {
  // With cheque printing switched off the answer is 0 before the record is even looked at.
  if (!imprimeCheque_) return 0;
  if (host == nullptr) return refuse("PreparaCheque sem cheque");
  FISCAL_CHEQUE cheque;
  std::memcpy(&cheque, host, sizeof cheque);
  const auto station = StationByte(link_);
  if (!station) return DRVRET_ERRO;
  const std::uint8_t t = *station;
  const unsigned state = t & 0x0C;
  if (state == 4) return 0;
  if (state != 0) return DRVRET_TIMEOUT;
  if (!currencySent_) {
    char singular[32], plural[32];
    std::snprintf(singular, sizeof singular, "%-19.19s",
                  std::string(cheque.MoedaSingular, strnlen(cheque.MoedaSingular, 21)).c_str());
    std::snprintf(plural, sizeof plural, "%-22.22s",
                  std::string(cheque.MoedaPlural, strnlen(cheque.MoedaPlural, 21)).c_str());
    if (!link_.execute(kCmdCurrency, singular, kChequeMs) ||
        !link_.execute(kCmdCurrencies, plural, kChequeMs)) {
      return DRVRET_ERRO;
    }
    // Set only after both names were accepted; if the second fails, the next call sends both
    // again.
    currencySent_ = true;
  }
  if ((t & 0x20) == 0) return DRVRET_TIMEOUT;
  const std::string value = Digits(cheque.Valor, 14, 2);
  if (value.empty()) return refuse("PreparaCheque: valor fora do campo");
  char text[160];
  // Fixed columns: 14 + 45 + 27 + 2 + 2 + 4 make 94 characters, then 13 layout bytes and a space,
  // 108 in all.
  std::snprintf(text, sizeof text, "%14s%-45.45s%-27.27s%02u%02u%04u", value.c_str(),
                std::string(cheque.Favorecido, strnlen(cheque.Favorecido, 41)).c_str(),
                std::string(cheque.Cidade, strnlen(cheque.Cidade, 21)).c_str(),
                static_cast<unsigned>(cheque.Dia % 100), static_cast<unsigned>(cheque.Mes % 100),
                static_cast<unsigned>(cheque.Ano % 10000));
  std::string params = text;
  const auto layout = ChequeLayoutFor(cheque.Banco);
  params.append(layout.begin(), layout.end());
  params.push_back(' ');
  if (!link_.execute(kCmdCheque, params, kChequeMs)) return DRVRET_ERRO;
  return DRVRET_TIMEOUT;
}

std::int32_t Mp2550::ImprimeCheque(const FISCAL_CHEQUE*) { return WaitChequePrinted(link_); }

std::int32_t Mp2550::ExpulsaDocumento() { return EjectDocument(link_); }

}  // namespace kx::ecfmp2550
