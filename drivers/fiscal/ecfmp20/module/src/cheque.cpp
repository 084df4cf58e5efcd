// Cheques: the station's state, the currency names, the host's layout
// converted to the printer's rows and columns, and the cheque itself.
#include <cstdio>
#include <cstring>
#include <string>

#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/station.h"
#include "mp20_driver.h"

namespace kx::ecfmp20 {
namespace {

// Turns a host cheque into one printer command and paces it by the station byte. PreparaCheque
// checks the layout and the value before any exchange, reads the station, sends the currency names
// if they are still due, then the cheque. DRVRET_TIMEOUT is its answer even after the cheque was
// sent: with cheque printing on, 0 comes only from a later call that finds state 4.
constexpr std::uint8_t kCmdCheque = 57;
constexpr std::uint8_t kCmdCurrency = 58;
constexpr std::uint8_t kCmdCurrencies = 59;
constexpr std::uint32_t kChequeMs = 4000;

// Zero is a case of its own, row 20, which no other value gives; 1 to 18 all give row 19. For 50
// the last step not below it is 51, at i = 7, so the row is 8.
int Row(int v) {
  if (v == 0) return 20;
  if (v > 72) return 1;
  // The smallest of 72, 69, ..., 18 that is not below v.
  int index = 0;
  for (int i = 0; i < 19; ++i) {
    if (72 - 3 * i >= v) index = i;
  }
  return index + 1;
}

// When h equals h0 the quotient is 173 / 2.12 = 81.6, rounded to 82, so the column is 83.
int Column(int h, int h0) { return static_cast<int>((h + 173 - h0) / 2.12 + 0.5) + 1; }

}  // namespace

// The 13 layout bytes of a host layout: columns of the first eight pairs,
// rows of the first five. Empty when a position falls outside a byte: stored
// modulo 256 it would print somewhere else on the cheque.
std::optional<std::array<std::uint8_t, 13>> ChequeLayout(const std::uint8_t* layout) {
  int rows[10] = {}, cols[10] = {};
  const int h0 = layout[19];
  for (int i = 0; i < 10; ++i) {
    rows[i] = Row(layout[2 * i]);
    cols[i] = Column(layout[2 * i + 1], h0);
  }
  if (cols[0] > 56) cols[0] = 56;
  if (cols[7] > 72) cols[7] = 72;
  // The gaps are opened from right to left, as each step moves columns the next one compares. With
  // cols[7] = 72 and cols[6] = 65, lowered is 3: cols[6] becomes 62 and the two before it move
  // along by 3.
  if (cols[7] - cols[6] < 10) {
    const int lowered = cols[6] - (cols[7] - 10);
    cols[6] = cols[7] - 10;
    cols[5] -= lowered;
    cols[4] -= lowered;
  }
  if (cols[6] - cols[5] < 3) {
    const int moved = cols[5] - (cols[6] - 3);
    cols[5] = cols[6] - 3;
    cols[4] -= moved;
  }
  if (cols[5] - cols[4] < 28) cols[4] = cols[5] - 28;
  std::array<std::uint8_t, 13> bytes{};
  for (int i = 0; i < 8; ++i) {
    // A large h0 gives negative columns: h = 0 with h0 = 255 yields -37, and the shifts above can
    // lower them further.
    if (cols[i] < 0 || cols[i] > 255) return std::nullopt;
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(cols[i]);
  }
  for (int i = 0; i < 5; ++i)
    bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(rows[i]);
  return bytes;
}

std::int32_t Mp20::PreparaCheque(const FISCAL_CHEQUE* host) {
  if (!imprimeCheque_) return 0;
  if (host == nullptr) return refuse("PreparaCheque sem cheque");
  FISCAL_CHEQUE cheque;
  std::memcpy(&cheque, host, sizeof cheque);
  const auto layout = ChequeLayout(cheque.Layout);
  if (!layout) return refuse("PreparaCheque: posicao fora da faixa da impressora");
  const std::string value = ecfmp2550::Digits(cheque.Valor, 14, 2);
  if (value.empty()) return refuse("PreparaCheque: valor fora do campo");
  const auto station = ecfmp2550::StationByte(link_);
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
    // Set only after both commands ran, so a failure of the second sends both names again on the
    // next call.
    currencySent_ = true;
  }
  if ((t & 0x20) == 0) return DRVRET_TIMEOUT;
  char text[160];
  // Fixed widths, 94 characters in all: longer names are cut and shorter ones padded, which keeps
  // the later fields in place.
  std::snprintf(text, sizeof text, "%14s%-45.45s%-27.27s%02u%02u%04u", value.c_str(),
                std::string(cheque.Favorecido, strnlen(cheque.Favorecido, 41)).c_str(),
                std::string(cheque.Cidade, strnlen(cheque.Cidade, 21)).c_str(),
                static_cast<unsigned>(cheque.Dia % 100), static_cast<unsigned>(cheque.Mes % 100),
                static_cast<unsigned>(cheque.Ano % 10000));
  std::string params = text;
  // Appended by range, not as text, since a column may be 0 and would end a C string.
  params.append(layout->begin(), layout->end());
  params.push_back('\0');
  if (!link_.execute(kCmdCheque, params, kChequeMs)) return DRVRET_ERRO;
  return DRVRET_TIMEOUT;
}

std::int32_t Mp20::ImprimeCheque(const FISCAL_CHEQUE*) {
  return ecfmp2550::WaitChequePrinted(link_);
}

std::int32_t Mp20::ExpulsaDocumento() { return ecfmp2550::EjectDocument(link_); }

}  // namespace kx::ecfmp20
