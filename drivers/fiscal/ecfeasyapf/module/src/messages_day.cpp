// The day: state, opening, readings X, the reduction Z, the registers, the
// tax table, paper and the documents a reading leaves open.
#include <cstdio>
#include <cstring>

#include "kx/ecfifs7000/shared_routines.h"
#include "kx/kxaux/numbers.h"
#include "quattro_driver.h"

namespace kx::ecfeasyapf {
namespace {

constexpr std::uint32_t kReportMs = 45000;
constexpr int kReportRefusedForData = 12;
constexpr unsigned kSerialText = 3;
constexpr unsigned kReportText = 5;
constexpr unsigned kDocumentText = 6;
constexpr std::size_t kSerialDigits = 6;

}  // namespace

void Quattro::closePending(bool force) {
  linkedContext_ = 0;
  if (firmware2_) {
    const auto document = ecfifs7000::ReadText(protocol_, kDocumentText);
    if (!document) return;
    const auto report = ecfifs7000::ReadText(protocol_, kReportText);
    if (!report) return;
    const bool open = (document->size() >= 3 && (*document)[0] == 'S' && (*document)[2] == 'S') ||
                      (!report->empty() && (*report)[0] == 'S');
    if (force || open) protocol_.command(12, nullptr);
    return;
  }
  if (protocol_.commandPatient(28) && protocol_.done()) {
    const std::string last = layer_.documentName();
    if (last == "N.FISCAL" || last == "LEIT. X ") {
      protocol_.command(12, nullptr);
      protocol_.command(8, nullptr);
      return;
    }
  }
  if (force) protocol_.command(12, nullptr);
  protocol_.command(8, nullptr);
}

std::int32_t Quattro::AbreCaixa(std::int32_t leaveOpen) {
  closePending(false);
  if (!layer_.fullStatus()) return layer_.state();
  if (layer_.state() != TERMINAL_FECHADO) return DRVRET_BLOQUEADO;
  if (LeituraX(leaveOpen) != 0) return DRVRET_NAOPRONTO;
  protocol_.invalidateCache();
  if (!layer_.readRegisters(false)) return DRVRET_NAOPRONTO;
  nOrdemInicial_ = layer_.registers().coo;
  saveDay(true);
  return 0;
}

std::int32_t Quattro::LeituraX(std::int32_t leaveOpen) {
  protocol_.invalidateCache();
  if (!protocol_.shortStatus()) return DRVRET_NAOPRONTO;
  if (!protocol_.commandChecked(13, leaveOpen ? "S" : "N", kReportMs)) {
    // A printer that takes no choice of keeping the report open refuses
    // the data with its error 12: the reading goes without it, left open.
    if (protocol_.errorNumber() != kReportRefusedForData) return DRVRET_NAOPRONTO;
    if (!protocol_.commandChecked(13, "", kReportMs)) return DRVRET_NAOPRONTO;
    linkedContext_ = -1;
    return 0;
  }
  if (leaveOpen) {
    linkedContext_ = -1;
    return 0;
  }
  return layer_.waitDocument("LEIT. X ") ? 0 : DRVRET_NAOPRONTO;
}

// The reduction carries no date; the day ends once it is done.
std::int32_t Quattro::ReducaoZ(std::int32_t leaveOpen) {
  closePending(false);
  const std::int32_t r =
      ecfifs7000::Reduction(*this, leaveOpen ? "S" : "N", leaveOpen, linkedContext_);
  if (r != 0) return r;
  saveDay(false);
  return 0;
}

std::string Quattro::serialNumber() {
  const auto serial = ecfifs7000::ReadText(protocol_, kSerialText);
  return serial ? serial->substr(0, kSerialDigits) : std::string();
}

bool Quattro::taxSlot(std::size_t slot, ecfifs7000::TaxSlot* out) {
  if (slot >= kProfileSlots) return false;
  if (profileTable_) {
    *out = profileRates_[slot];
    return true;
  }
  if (!layer_.readTaxRates()) return false;
  *out = layer_.taxSlot(slot);
  return true;
}

std::int32_t Quattro::TemPapel() {
  if (!layer_.waitPrinterReady()) return 1;
  if (!protocol_.shortStatus()) return 1;
  return protocol_.paper() ? 1 : 0;
}

// The reading's own failure is the answer: a host told 0 would believe the
// report printed.
std::int32_t Quattro::LeituraXSePronto(bool check) {
  if (check && layer_.waitPrinterReady() && protocol_.shortStatus() && !protocol_.paper())
    return DRVRET_ERRO;
  return LeituraX(false);
}

std::int32_t Quattro::EstadoDia() {
  if (!layer_.waitPrinterReady()) return 0;
  if (layer_.fullStatus() && protocol_.at(layer_.layout().day) == 'F') return 2;
  if (!protocol_.shortStatus()) return 1;
  if (protocol_.at(2) == 'P' && protocol_.at(5) == '1') return 0;
  return 1;
}

}  // namespace kx::ecfeasyapf
