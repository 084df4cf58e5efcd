// Non-fiscal documents, printed lines and feeds, the drawer.
#include <cstdio>

#include "quattro_driver.h"

namespace kx::ecfeasyapf {
namespace {

constexpr std::uint16_t kLinkedReceipt = 2;

}  // namespace

std::int32_t Quattro::printLine(const char* text, std::uint32_t flags) {
  return layer_.printAligned(text, flags) ? 0 : DRVRET_ERRO;
}

std::int32_t Quattro::AbreNaoFiscal(std::int32_t value) {
  const auto kind = static_cast<std::uint16_t>(value);
  if (linkedContext_ > 0 && kind == kLinkedReceipt) {
    char data[24];
    std::snprintf(data, sizeof data, "00%04lu%02u",
                  static_cast<unsigned long>(linkedContext_ % 10000),
                  static_cast<unsigned>(firstPaymentCode_ % 100));
    if (!protocol_.shortStatus()) return DRVRET_NAOPRONTO;
    return protocol_.commandChecked(19, data) ? 0 : DRVRET_NAOPRONTO;
  }
  if (linkedContext_ < 0) return 0;  // a report left open takes the text
  return LeituraX(true);
}

std::int32_t Quattro::FechaNaoFiscal() {
  if (layer_.hasPendingLine()) layer_.printLine(nullptr, 0);
  const unsigned end = linkedContext_ < 0 ? 8 : 12;
  // Confirmed through the printer's count: a lost answer to an end that ran
  // must not leave the host retrying a document already closed.
  if (!protocol_.commandChecked(end, nullptr)) return DRVRET_ERRO;
  linkedContext_ = 0;
  return 0;
}

std::int32_t Quattro::AvancaLinhas(std::uint16_t lines, std::uint16_t) {
  if (layer_.hasPendingLine()) layer_.printLine(nullptr, 0);
  layer_.feedLines(lines);
  return 0;
}

std::int32_t Quattro::Gaveta(std::uint16_t open) {
  if (!gaveta_) return DRVRET_ERRO;
  if (open == 0) protocol_.command(model_ == 'B' ? 21 : 42, nullptr);
  if (!protocol_.commandPatient(43)) return 0;
  const bool sensor = protocol_.at(5) == '1';
  return (sensor != invertida_) ? 1 : 0;
}

}  // namespace kx::ecfeasyapf
