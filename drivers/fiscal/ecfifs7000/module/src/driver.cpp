/*
 * Builds the Sweda driver object and carries its settings, its saved day state and the steps that
 * bring a printer into use. The object owns a protocol layer that exchanges commands over the port
 * and a command layer built on top of it, and both are tied back to the object in the constructor.
 * Settings are read again at each host opening, and initPrinter then attaches the port, checks the
 * printer and refreshes what the driver knows about it. The capabilities reported to the host
 * start from a fixed description and are adjusted by the settings and by the receipt names read
 * from the printer.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/module_entry.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kQueue = 2048;
// The COO is read up to three times; totals for tax codes '1' to '@'.
constexpr RegisterRules kRegisterRules{3, '@'};

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "SWD1";
  d.errorTextMargin = 1;
  d.defaultPort = "COM1:9600,N,8,1";
  d.portSettingsLength = 80;
  d.resultCaption = "Resposta Sweda";
  d.info = {};
  fiscal::putText(d.info.Modelo, "Sweda 1.00");
  d.info.Capacidades = 0x0001D10B;
  d.info.Cheque = 0;
  d.info.Parametro1 = 500;
  d.info.Parametro2 = 8;
  d.info.Parametro3 = 1;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // the family's own search (configCommand)
  d.inQueue = kQueue;
  d.outQueue = kQueue;
  d.supervisorOneOnOpen = true;
  return d;
}

}  // namespace

Sweda::Sweda()
    : FamilyDriver(describe(), kRegisterRules),
      protocol_(fiscal::DriverLinkHooks<Hooks>(*this), settings_),
      layer_(protocol_, *this) {}

// The port is never left held by a module that is unloaded.
Sweda::~Sweda() { closePort(); }

// Every key has a default, so a profile without the section still gives a complete configuration.
// Keys, and the 0 or 1 form of the flags, must stay in step with writeOwnSettings.
void Sweda::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  invertida_ = s.getNumber("Invertida", 0) != 0;
  cheque_ = s.getNumber("Cheque", 1) != 0;
  testarPapel_ = s.getNumber("TestarPapel", 1) != 0;
  vendeEan_ = s.getNumber("VendeEAN", 0) != 0;
  settings_.timeOutRx = s.getNumber("TimeOutRX", 30000);
  tipoVinculado_ = static_cast<std::uint16_t>(s.getNumber("TipoVinculado", 1));
  tituloVinculado_ = static_cast<std::uint16_t>(s.getNumber("TituloVinculado", 1));
  modalidadeVinculado_ = static_cast<std::uint16_t>(s.getNumber("ModalidadeVinculado", 1));
  modelo9002_ = s.getNumber("Modelo9002", 0) != 0;
  modelo9000_ = s.getNumber("Modelo9000", 0) != 0;
  modeloV1A_ = s.getNumber("ModeloV1A", 0) != 0;
  paymentMap_.use = s.getNumber("BMapeiaModalidade", 0) != 0;
  // Both tables are zeroed first because the profile may hold fewer entries than kMappingEntries:
  // a list of three fills three places and leaves the rest 0, while a longer list is cut by the
  // min below.
  paymentMap_.rows.fill(0);
  paymentMap_.codes.fill(0);
  const auto map = s.getNumbers("BMapeamento", kMappingEntries);
  const auto codes = s.getNumbers("BMapeamentoSweda", kMappingEntries);
  std::copy_n(map.begin(), std::min(map.size(), kMappingEntries), paymentMap_.rows.begin());
  std::copy_n(codes.begin(), std::min(codes.size(), kMappingEntries), paymentMap_.codes.begin());
  semDesconto_ = s.getNumber("SemDesconto", 0) != 0;
  settings_.trace = traceOn();
}

void Sweda::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("Invertida", invertida_ ? 1 : 0);
  s.writeNumber("Cheque", cheque_ ? 1 : 0);
  s.writeNumber("TestarPapel", testarPapel_ ? 1 : 0);
  s.writeNumber("VendeEAN", vendeEan_ ? 1 : 0);
  s.writeNumber("TimeOutRX", settings_.timeOutRx);
  s.writeNumber("TipoVinculado", tipoVinculado_);
  s.writeNumber("TituloVinculado", tituloVinculado_);
  s.writeNumber("ModalidadeVinculado", modalidadeVinculado_);
  s.writeNumber("Modelo9002", modelo9002_ ? 1 : 0);
  s.writeNumber("Modelo9000", modelo9000_ ? 1 : 0);
  s.writeNumber("ModeloV1A", modeloV1A_ ? 1 : 0);
  s.writeNumber("BMapeiaModalidade", paymentMap_.use ? 1 : 0);
  s.writeNumbers("BMapeamento", {paymentMap_.rows.begin(), paymentMap_.rows.end()});
  s.writeNumbers("BMapeamentoSweda", {paymentMap_.codes.begin(), paymentMap_.codes.end()});
  s.writeNumber("SemDesconto", semDesconto_ ? 1 : 0);
}

void Sweda::readOwnDayState(const ProfileSection& s) {
  nOrdemInicial_ = s.getNumber("NOrdemInicial", 0);
}

// The number is written without decimals, so 1234 is stored as "1234" and comes back through
// readOwnDayState. AbreCaixa sets nOrdemInicial_ before it calls this with true.
bool Sweda::saveDay(bool open) {
  char first[16];
  std::snprintf(first, sizeof first, "%.0f", nOrdemInicial_);
  return writeDayState(open, {{"NOrdemInicial", first}});
}

// The port must be attached before the first status request, and the cached tax rates are dropped
// because they may belong to another printer or an earlier table.
std::int32_t Sweda::initPrinter(OpenPurpose purpose) {
  settings_.trace = traceOn();
  protocol_.attach(port());
  layer_.unloadTaxRates();
  if (!protocol_.shortStatus()) return DRVRET_NAOPRONTO;
  receiving_ = false;
  const char paper = protocol_.at(5);
  if (paper != '5' && paper != '0') return DRVRET_NAOPRONTO;
  // Only an opening by the host forgets the coupon in progress; any other purpose keeps the items,
  // the close progress and the salesperson, so a coupon can go on after the port is opened again.
  if (purpose == OpenPurpose::kHost) {
    items_.clear();
    close_.reset();
    salesperson_.clear();
  }
  protocol_.invalidateCache();
  // A failed reading is tolerated and leaves model_ as it was; Gaveta uses that value to choose
  // its commands.
  if (layer_.readRegisters(false)) model_ = layer_.registers().model;
  if (cheque_) protocol_.command(25, nullptr);
  chequeReady_ = false;
  closePending(false);
  layer_.readReceiptNames(false);
  return 0;
}

// With TipoVinculado 0 non-fiscal text is switched off, and the line is reported as printed
// without reaching the printer.
std::int32_t Sweda::printLine(const char* text, std::uint32_t flags) {
  if (tipoVinculado_ == 0) return 0;
  return layer_.printAligned(text, flags) ? 0 : DRVRET_ERRO;
}

std::string Sweda::errorText() {
  const std::string& last = protocol_.lastError();
  if (last.empty()) return {};
  // A message that starts with a dot is shown as it stands; any other has its accents folded
  // first.
  const std::string shown = last[0] == '.' ? last : fiscal::FoldAccents(last);
  std::string text = "Erro Sweda: " + shown;
  logError("%s no Comando: ESC%s", text.c_str(), protocol_.request().c_str());
  return text;
}

// With drawer and cheque enabled but no receipt index, the fixed 0x1D10B becomes 0xD13F: 0x4 and
// 0x30 are added and 0x10000 is removed. Both indexes must be nonzero, as AbreRecebimento and
// FechaRecebimento also require.
void Sweda::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= 0x4;
  if (cheque_) {
    info.Capacidades |= 0x30;
    info.Cheque = 1;
  }
  if (layer_.receiptIndex() != 0 && layer_.paymentIndex() != 0) {
    info.Capacidades |= 0x10000;
  } else {
    info.Capacidades &= ~0x10000u;
  }
}

// The host's opening works with the settings as the file holds them now (a
// technician may have changed them since loading); the frame opens.
std::int32_t Sweda::Abre(const FISCAL_DADOSPDV* dados) {
  readSettings();
  return FiscalDriver::Abre(dados);
}

// The namespace qualifier picks the free function; without it the call would find this method
// again and recurse without end.
std::int32_t Sweda::CalculaItem(FISCAL_ITEM* item) { return ecfifs7000::CalculaItem(item); }

}  // namespace kx::ecfifs7000

KX_MODULE_ENTRY(kx::ecfifs7000::Sweda)
