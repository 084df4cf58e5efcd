// Paper, the reading when ready, the tax table and the receipt of payment's
// amount.
#include <cstring>

#include "kx/kxaux/numbers.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

constexpr std::size_t kReceiptRecord = 101;
constexpr std::size_t kReceiptTextAt = 60;
constexpr std::size_t kReceiptText = 40;

}  // namespace

std::int32_t Sweda::TemPapel() {
  if (testarPapel_ && layer_.waitPrinterReady() && protocol_.shortStatus())
    return protocol_.paper() ? 1 : 0;
  return 1;
}

// The reading's own failure is the answer: a host told 0 would believe the
// report printed.
std::int32_t Sweda::LeituraXSePronto(bool check) {
  if (check && testarPapel_ && layer_.waitPrinterReady() && protocol_.shortStatus() &&
      !protocol_.paper())
    return DRVRET_ERRO;
  return LeituraX(false);
}

bool Sweda::taxSlot(std::size_t slot, TaxSlot* out) {
  if (slot >= CommandLayer::kTaxSlots || !layer_.readTaxRates()) return false;
  *out = layer_.taxSlot(slot);
  return true;
}

// The free slot is chosen from the printer's table as it is now: a table
// that cannot be read gives no slot, so a live rate is never overwritten.
std::int32_t Sweda::DefineAliquota(std::uint16_t percent) {
  layer_.unloadTaxRates();
  if (!layer_.readTaxRates()) return DRVRET_ERRO;
  for (std::size_t slot = 0; slot < CommandLayer::kTaxSlots; ++slot) {
    const std::string& code = layer_.taxSlot(slot).code;
    if (!code.empty() && code[0] != ' ') continue;
    char data[16];
    std::snprintf(data, sizeof data, "T%02u%04u", static_cast<unsigned>(slot + 1),
                  static_cast<unsigned>(percent % 10000));
    layer_.unloadTaxRates();
    if (protocol_.command(33, data) && protocol_.done() && layer_.readTaxRates()) return 1;
    return DRVRET_ERRO;
  }
  return DRVRET_ERRO;
}

std::int32_t Sweda::AbreRecebimento() {
  if (layer_.receiptIndex() != 0 && layer_.paymentIndex() != 0) receiving_ = true;
  return 0;
}

// The host's record: the amount at its start, a text of up to 40
// characters at offset 60 that need not end inside the record.
std::int32_t Sweda::ValorRecebimento(const void* record) {
  if (record == nullptr) return DRVRET_PARAMETRO;
  const auto* bytes = static_cast<const unsigned char*>(record);
  std::memcpy(&receiptAmount_, bytes, sizeof receiptAmount_);
  const char* text = reinterpret_cast<const char*>(bytes + kReceiptTextAt);
  receiptText_ = FieldText(text, kReceiptText);
  static_assert(kReceiptTextAt + kReceiptText < kReceiptRecord);
  return 0;
}

}  // namespace kx::ecfifs7000
