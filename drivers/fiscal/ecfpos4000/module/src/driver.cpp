/*
 * Ties the printer's protocol and command layers to the common driver frame. The frame supplies
 * port, profile and operator data; this class turns them into options, layer settings and
 * identity, and reports results in the frame's codes. Opening attaches the protocol to the port,
 * checks that the printer answers and then reads its details; closing purges and detaches.
 * Settings are read with a fallback for an older form of the payment table and written back in the
 * newer one.
 */
#include <cstdio>
#include <cstring>

#include "kx/ecfpos4000/printer_errors.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/logs.h"
#include "kx/module_entry.h"
#include "pos4000_driver.h"

namespace kx::ecfpos4000 {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kQueueSize = 2048;

// Gives the frame the fixed facts about this driver before any port is open. The capabilities set
// here are a starting value that runtimeInfo adjusts later, and searchButton has to equal the id
// of the search button in the configuration dialog.
fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "IT1";
  d.frameErrorTexts = false;
  d.defaultPort = "COM1:9600,E,8,1";
  d.portSettingsLength = 80;
  d.resultCaption = kCaption;
  d.info = {};
  fiscal::putText(d.info.Modelo, "Itautec V 1.00");
  d.info.Capacidades = 0x0091390b;
  d.info.Cheque = 0;
  d.info.Parametro1 = 999;
  d.info.Parametro2 = 6;
  d.info.Parametro3 = 2;
  d.lastSearchPort = 8;
  d.searchButton = 109;
  d.inQueue = kQueueSize;
  d.outQueue = kQueueSize;
  d.configureParentWhole = true;
  d.acceptsEvents = true;
  d.supervisorOneOnOpen = true;
  d.removeResult = 0;
  d.strings = kPrinterErrorTexts;
  return d;
}

}  // namespace

Pos4000::Pos4000()
    : FiscalDriver(describe()),
      protocol_(fiscal::DriverLinkHooks<ProtocolHooks>(*this), options_),
      layer_(protocol_, layerSettings_, identity_, day_) {}

// The port is never left held by a module that is unloaded.
Pos4000::~Pos4000() { closePort(); }

// Settings ---------------------------------------------------------------------

void Pos4000::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  sinalInvertido_ = s.getNumber("SinalInvertido", 0) != 0;
  options_.waitQueue = s.getNumber("AguardaFila", 0) != 0;
  layerSettings_.imprimeCliche = s.getNumber("ImprimeCliche", 1) != 0;
  options_.checkLines = s.getNumber("VerificaDSR", 1) != 0;
  layerSettings_.imprimirEan = s.getNumber("ImprimirEAN", 0) != 0;
  layerSettings_.imprimeCheque = s.getNumber("ImprimeCheque", 1) != 0;
  layerSettings_.espacejamento = static_cast<int>(s.getNumber("Espacejamento", 0));
  versao_ = static_cast<int>(s.getNumber("Versao", 100));
  layerSettings_.linhasEntreCupons = static_cast<int>(s.getNumber("LinhasEntreCupons", 2));
  options_.trace = traceOn();

  const std::vector<std::int32_t> vinculado = s.getNumbers("OpcVinculado", 3);
  // The text is tested apart from the numbers, so a missing or blank key takes these defaults.
  // They lie inside the ranges the receipts dialog allows, 40 to 59 for the title and 60 to 79 for
  // the modality.
  if (s.getString("OpcVinculado", "").empty()) {
    layerSettings_.opcVinculado = {1, 40, 65};
  } else {
    for (std::size_t i = 0; i < 3; ++i) layerSettings_.opcVinculado[i] = vinculado[i];
  }

  // Both tables are cleared first, because the older form below may fill fewer than 30 entries and
  // the rest have to read as free.
  layerSettings_.modKx = {};
  layerSettings_.modEcf = {};
  // ModKX decides which form is in use; once it has content, FormasPgto is not looked at.
  if (!s.getString("ModKX", "").empty()) {
    const auto kx = s.getNumbers("ModKX", 30);
    const auto ecf = s.getNumbers("ModECF", 30);
    for (std::size_t i = 0; i < 30; ++i) {
      layerSettings_.modKx[i] = kx[i];
      layerSettings_.modEcf[i] = ecf[i];
    }
    keepBasicPayments();
    return;
  }
  // The older form: one register per position, the value the modality.
  std::vector<std::int32_t> formas(20, 0);
  if (s.getString("FormasPgto", "").empty()) {
    formas[1] = 256;
    formas[2] = 512;
    formas[3] = 768;
    formas[4] = 1024;
  } else {
    formas = s.getNumbers("FormasPgto", 20);
  }
  // Used positions are packed to the front and each keeps its register, which is its position plus
  // one. With the defaults, formas[1] = 256 becomes entry 0 with register 2, and formas[4] = 1024
  // becomes entry 3 with register 5.
  std::size_t entry = 0;
  for (std::size_t i = 0; i < formas.size() && entry < 30; ++i) {
    if (formas[i] == 0) continue;
    layerSettings_.modKx[entry] = formas[i];
    layerSettings_.modEcf[entry] = static_cast<std::int32_t>(i + 1);
    ++entry;
  }
  // At most 20 entries come from the older form: the last ten stay unused.
}

// A table with no free entry gets cheque, card and voucher back on registers
// 'b', 'c' and 'd', so the basic payments always reach a register.
void Pos4000::keepBasicPayments() {
  // One zero anywhere in the table is enough to leave it as it is.
  for (const std::int32_t v : layerSettings_.modKx) {
    if (v == 0) return;
  }
  for (std::size_t i = 2; i <= 4; ++i) {
    // Entries 2, 3 and 4 are overwritten, whatever they held: entry 2 gets 256 and register 2,
    // entry 4 gets 768 and register 4.
    layerSettings_.modKx[i] = static_cast<std::int32_t>(256 * (i - 1));
    layerSettings_.modEcf[i] = static_cast<std::int32_t>(i);
  }
}

void Pos4000::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("SinalInvertido", sinalInvertido_ ? 1 : 0);
  s.writeNumber("AguardaFila", options_.waitQueue ? 1 : 0);
  s.writeNumber("ImprimeCliche", layerSettings_.imprimeCliche ? 1 : 0);
  s.writeNumber("VerificaDSR", options_.checkLines ? 1 : 0);
  s.writeNumber("ImprimirEAN", layerSettings_.imprimirEan ? 1 : 0);
  s.writeNumber("ImprimeCheque", layerSettings_.imprimeCheque ? 1 : 0);
  s.writeNumber("Espacejamento", static_cast<std::uint32_t>(layerSettings_.espacejamento));
  s.writeNumber("Versao", static_cast<std::uint32_t>(versao_));
  s.writeNumber("LinhasEntreCupons", static_cast<std::uint32_t>(layerSettings_.linhasEntreCupons));
  s.writeNumbers("ModKX", {layerSettings_.modKx.begin(), layerSettings_.modKx.end()});
  s.writeNumbers("ModECF", {layerSettings_.modEcf.begin(), layerSettings_.modEcf.end()});
  s.writeNumbers("OpcVinculado",
                 {layerSettings_.opcVinculado.begin(), layerSettings_.opcVinculado.end()});
  // The table has just been written in the newer form, so the older key is removed and cannot be
  // taken for a second source.
  s.erase("FormasPgto");
}

void Pos4000::readOwnDayState(const ProfileSection& s) {
  nOrdemInicial_ = s.getNumber("NOrdemInicial", 0);
  day_.terminalOpen = s.getNumber("TerminalAberto", 0) != 0;
}

// The port and the printer ----------------------------------------------------------

std::int32_t Pos4000::initPrinter(OpenPurpose) {
  options_.trace = traceOn();
  // The protocol needs the port before the purge and every command below. Each failure return
  // detaches it again.
  protocol_.attach(port());
  protocol_.purge();
  layer_.discardPendingLine();
  refreshIdentity();

  const StatusRead status = protocol_.readStatus();
  if (!status.ok()) {
    logError("Impressora nao responde em %s (erro %d)", portSettings().c_str(),
             protocol_.lastError());
    protocol_.detach();
    return DRVRET_NAOPRONTO;
  }
  // A negative document state refuses the opening as well, even though the status was read.
  if (docState(true) < 0) {
    protocol_.detach();
    return DRVRET_NAOPRONTO;
  }
  layer_.forgetPrinter();
  // From here on no result decides the opening: a printer that gave its status and document state
  // counts as ready even if one of these steps fails.
  readInfo();
  layer_.readModel();
  layer_.selectReceiptStation();
  layer_.findReceiptRegister(false);
  return 0;
}

void Pos4000::closingPort() {
  // The purge has to come while the protocol still has the port.
  protocol_.purge();
  protocol_.detach();
}

// Null text is printed as an empty line. The identity is refreshed first so that the layer works
// with the current operator.
std::int32_t Pos4000::printLine(const char* text, std::uint32_t flags) {
  refreshIdentity();
  return layer_.alignLine(text != nullptr ? text : "", flags) == ExecResult::kFailed ? DRVRET_ERRO
                                                                                     : 0;
}

// With no printer error on record the frame's own text is used. Otherwise the code picks a text by
// its distance from kErrorTextBaseId, so code 15 looks up base + 15, and a code without a text is
// reported as "Indeterminado".
std::string Pos4000::errorText() {
  const int code = protocol_.lastError();
  if (code == 0) return FiscalDriver::errorText();
  const char* text = stringText(static_cast<std::uint32_t>(kErrorTextBaseId + code), nullptr);
  char line[256];
  std::snprintf(line, sizeof line, "Erro Itautec %d: %s", code,
                text != nullptr ? text : "Indeterminado");
  logTrace("Erro no Comando %d: %s", protocol_.lastCommand(), line);
  return line;
}

std::optional<InfoRecord> Pos4000::readInfo() {
  info_ = layer_.readInfo();
  // Without an answer versao_ keeps its earlier value. With one it becomes 100 for a supported
  // version and 0 for any other.
  if (info_) versao_ = info_->supportedVersion() ? 100 : 0;
  return info_;
}

void Pos4000::refreshIdentity() {
  identity_.enabled = identification() != 0;
  identity_.store = dadosPdv().Loja;
  identity_.operatorCode = operatorCode();
  identity_.operatorName = operatorName();
  identity_.supervisorCode = supervisorCode();
  identity_.supervisorName = supervisorName();
}

void Pos4000::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  // The receipt bit is set or cleared each time, because it depends on the register found in the
  // printer and the value handed in may already carry it.
  if (layer_.receiptRegister() != 0) {
    info.Capacidades |= CAP_RECEBIMENTO;
  } else {
    info.Capacidades &= ~std::uint32_t{CAP_RECEBIMENTO};
  }
  // With the port closed only a model read before can tell; the printer is
  // not asked.
  info.Cheque = (portOpen() || layer_.model() != 0) && layer_.canPrintCheque() ? 1 : 0;
}

// Messages ---------------------------------------------------------------------------

void Pos4000::beforeFiscalMessage(std::uint32_t) { refreshIdentity(); }

std::int32_t Pos4000::Fecha() {
  // Purging and flushing the trace come before the frame's closing, and only while a port is open.
  if (portOpen()) {
    protocol_.purge();
    protocol_.flushTrace();
  }
  return FiscalDriver::Fecha();
}

// Only the identification flag and the event callback; the frame answers
// them, the payment names are not this printer's.
std::int32_t Pos4000::DefineOpcao(std::uint16_t option, DRVPARAM data) {
  // The option is answered with 0, as if accepted, and nothing is stored.
  if (option == OPCAO_NOMEPAGAMENTO) return 0;
  return FiscalDriver::DefineOpcao(option, data);
}

}  // namespace kx::ecfpos4000

KX_MODULE_ENTRY(kx::ecfpos4000::Pos4000)
