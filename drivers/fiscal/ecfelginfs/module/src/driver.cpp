// ecfelginfs.d32: the description, settings, day state, opening and the
// message switch.
#include <cstdio>
#include <cstring>

#include "elgin_driver.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/comm.h"
#include "kx/module_entry.h"

namespace kx::ecfelginfs {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kQueueSize = 2048;

// A free function, because the base class is constructed from its result before any member of
// Elgin exists.
fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "MCAF";
  d.frameErrorTexts = false;
  d.defaultPort = "COM1:9600,N,8,1";
  d.resultCaption = kCaption;
  d.info = {};
  fiscal::putText(d.info.Modelo, "Compact ECF3002/3001");
  // These are the fixed capabilities; runtimeInfo adds the drawer and cheque bits according to the
  // settings.
  d.info.Capacidades = 0x0000D10B;
  d.info.Cheque = 0;
  d.info.Parametro1 = 450;
  d.info.Parametro2 = 6;
  d.info.Parametro3 = 7;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // the search of configCommand, after its notice
  d.inQueue = kQueueSize;
  d.outQueue = kQueueSize;
  d.supervisorOneOnOpen = true;
  d.strings = kErrorTexts;
  d.quietThrough = DrvFISCAL_Configura;
  return d;
}

}  // namespace

// The link is declared before the commands in the class, so it is already built when commands_
// receives it. Swapping those two declarations would hand over an unbuilt link.
Elgin::Elgin()
    : FiscalDriver(describe()),
      link_(fiscal::DriverLinkHooks<LinkHooks>(*this)),
      commands_(link_) {}

// The port is never left held by a module that is unloaded.
Elgin::~Elgin() { closePort(); }

// Settings and day state ---------------------------------------------------------

void Elgin::readOwnSettings(const ProfileSection& s) {
  // The second argument is the value for a missing key. The defaults match the member
  // initialisers: cheque printing and the DSR check are on, the other switches off.
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  invertida_ = s.getNumber("Invertida", 0) != 0;
  cheque_ = s.getNumber("Cheque", 1) != 0;
  verificaDsr_ = s.getNumber("VerificaDSR", 1) != 0;
  vendeEan_ = s.getNumber("VendeEAN", 0) != 0;
  tipoVinculado_ = static_cast<std::uint16_t>(s.getNumber("TipoVinculado", 1));
  inicializaMod_ = s.getNumber("InicializaMod", 0) != 0;
  semDesconto_ = s.getNumber("SemDesconto", 0) != 0;
  mapeiaModalidade_ = s.getNumber("BMapeiaModalidade", 0) != 0;
  const auto map = s.getNumbers("BMapeamento", kMappingEntries);
  const auto pro = s.getNumbers("BMapeamentoPRO", kMappingEntries);
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    // A stored list may be shorter than the array; with 27 numbers stored, entries 27 to 29 become
    // 0. Extra numbers are ignored.
    mapeamento_[i] = i < map.size() ? map[i] : 0;
    mapeamentoPro_[i] = i < pro.size() ? pro[i] : 0;
  }
  // The link holds its own copies of these two switches, so they must be passed on after each
  // read.
  link_.setVerifyDsr(verificaDsr_);
  link_.setTraces(traceOn());
}

// The key names must stay equal to those in readOwnSettings, or a saved setting falls back to its
// default on the next load.
void Elgin::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("Invertida", invertida_ ? 1 : 0);
  s.writeNumber("Cheque", cheque_ ? 1 : 0);
  s.writeNumber("VerificaDSR", verificaDsr_ ? 1 : 0);
  s.writeNumber("VendeEAN", vendeEan_ ? 1 : 0);
  s.writeNumber("TipoVinculado", tipoVinculado_);
  s.writeNumber("InicializaMod", inicializaMod_ ? 1 : 0);
  s.writeNumber("SemDesconto", semDesconto_ ? 1 : 0);
  s.writeNumber("BMapeiaModalidade", mapeiaModalidade_ ? 1 : 0);
  s.writeNumbers("BMapeamento", {mapeamento_.begin(), mapeamento_.end()});
  s.writeNumbers("BMapeamentoPRO", {mapeamentoPro_.begin(), mapeamentoPro_.end()});
}

void Elgin::readOwnDayState(const ProfileSection& s) {
  const daruma::DayState day = daruma::ReadDayState(s);
  nOrdemInicial_ = day.nOrdemInicial;
  nReducoes_ = day.nReducoes;
  gtInicial_ = day.gtInicial;
}

bool Elgin::saveDay(bool open) {
  // Combines the open flag with the three values that readOwnDayState restores, and returns
  // whether the write succeeded.
  return writeDayState(open, daruma::DayKeys({open, gtInicial_, nOrdemInicial_, nReducoes_}));
}

// The port and the printer ------------------------------------------------------

std::int32_t Elgin::initPrinter(OpenPurpose) {
  // Repeated from readOwnSettings because the configuration dialog can change both fields without
  // touching the link.
  link_.setVerifyDsr(verificaDsr_);
  link_.setTraces(traceOn());
  link_.attach(port());
  commands_.clearLine();
  // Having a port does not prove that a printer is on it, so an answered status request decides
  // whether the opening succeeds.
  if (!commands_.readStatus()) {
    logError("Impressora nao responde em %s", portSettings().c_str());
    // The link must not stay attached to a port whose opening is reported as failed.
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  // Taken from the status just read, so it has to follow readStatus.
  rounds_ = commands_.bit(4, 2);
  // Rates kept from an earlier opening may not be those of the printer now connected.
  commands_.dropRates();
  // Comes last because it needs a printer that answers. Its result is not used, so it does not
  // affect the opening.
  cleanup();
  return 0;
}

void Elgin::closingPort() {
  // Both queues are flushed while the port is still attached; the link lets go of it last.
  KXAUX_FlushComm(port(), 0);
  KXAUX_FlushComm(port(), 1);
  link_.detach();
}

std::int32_t Elgin::printLine(const char* text, std::uint32_t flags) {
  // With receipts turned off the line is dropped and success is reported, so the caller carries
  // on.
  if (tipoVinculado_ == 0) return 0;
  // Right alignment wins when both flags are set, and left applies when neither is.
  const Commands::Align align = (flags & IMP_DIREITA) != 0      ? Commands::Align::kRight
                                : (flags & IMP_CENTRALIZA) != 0 ? Commands::Align::kCenter
                                                                : Commands::Align::kLeft;
  // A null text also ends the line, so a call with null and no flags finishes what earlier calls
  // appended.
  const bool end = (flags & IMP_FIMLINHA) != 0 || text == nullptr;
  return commands_.appendLine(text != nullptr ? text : "", end, align) ? 0 : DRVRET_ERRO;
}

std::string Elgin::errorText() {
  const int number = link_.errorNumber();
  // With no printer error recorded, the text comes from the frame's own last error.
  if (number == 0) return FiscalDriver::errorText();
  // Printer errors are stored from string 1000 upwards, so error 12 uses string 1012. A number
  // without a string is shown as Indeterminado.
  const char* text = stringText(static_cast<std::uint32_t>(1000 + number), nullptr);
  char line[300];
  std::snprintf(line, sizeof line, "Erro Procomp %d: %s", number,
                text != nullptr ? text : "Indeterminado");
  logTrace("%s", line);
  return line;
}

std::int32_t Elgin::refuse(const char* why) {
  logError("%s", why);
  // errorText prefers a printer error number over the frame's error, so an old one left here would
  // hide the parameter error set next.
  link_.setErrorNumber(0);
  setLastError(DRVRET_PARAMETRO);
  return DRVRET_PARAMETRO;
}

void Elgin::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  if (cheque_) {
    info.Capacidades |= CAP_CHEQUE;
    // Replaces the 0 given in describe, so the cheque field and the capability bit agree.
    info.Cheque = 1;
  }
}

// Messages ----------------------------------------------------------------------

std::int32_t Elgin::Fecha() {
  // Flushes before handing over to the frame's own closing, whose result is the one returned.
  flushPort();
  return FiscalDriver::Fecha();
}

}  // namespace kx::ecfelginfs

KX_MODULE_ENTRY(kx::ecfelginfs::Elgin)
