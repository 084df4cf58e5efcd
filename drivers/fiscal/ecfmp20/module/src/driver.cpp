// ecfmp20.d32: the description, the link's dialect, settings, day state,
// opening, error text and the message switch.
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kx/ecfmp2550/station.h"
#include "kx/ecfmp2550/status.h"
#include "kx/fiscal/day_state.h"
#include "kx/fiscal/host_text.h"
#include "kx/module_entry.h"
#include "mp20_driver.h"

namespace kx::ecfmp20 {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kOnOpenMs = 30000;

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "BMT2";
  d.defaultPort = "COM1:19200,N,8,1";
  d.resultCaption = "Atenção";
  d.info = {};
  fiscal::putText(d.info.Modelo, "Bematech");
  d.info.Capacidades = 0x000E170B;
  d.info.Cheque = 0;
  d.info.Parametro1 = 100;
  d.info.Parametro2 = 6;
  d.info.Parametro3 = 5;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // the search of configCommand, with its own notices
  // Read at loading only: dialog 1 keeps the payment names the host gave.
  d.configRereadsSettings = false;
  d.inQueue = 1024;
  d.outQueue = 1024;
  d.supervisorOneOnOpen = true;
  d.identificationOption = false;
  // GerarTrace is a setting of the driver's own: stored and shown, never
  // followed, as this driver writes no trace.
  d.traceSetting = false;
  d.quietThrough = DrvFISCAL_Configura;
  return d;
}

ecfmp2550::LinkHooks hooksFor(fiscal::FiscalDriver& driver) {
  ecfmp2550::LinkHooks hooks;
  hooks.yield = [&driver](std::uint32_t* deadline, int set) { return driver.yield(deadline, set); };
  hooks.error = [&driver](const char* line) { driver.logError("%s", line); };
  return hooks;
}

}  // namespace

Mp20::Mp20()
    : FiscalDriver(describe()), link_(hooksFor(*this), ecfmp2550::Mp20Dialect()), line_(link_) {}

// The port is never left held by a module that is unloaded.
Mp20::~Mp20() { closePort(); }

void Mp20::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  forcaAbertura_ = s.getNumber("ForcaAbertura", 0) != 0;
  testaDsr_ = s.getNumber("TestaDSR", 1) != 0;
  imprimeCheque_ = s.getNumber("ImprimeCheque", 0) != 0;
  gerarTrace_ = s.getNumber("GerarTrace", 0) != 0;
  tipoVinculado_ = static_cast<std::int32_t>(s.getNumber("TipoVinculado", 1));
  if (tipoVinculado_ > 2) tipoVinculado_ = 1;
  tituloVinculado_ = static_cast<std::int32_t>(s.getNumber("TituloVinculado", 1));
  if (tituloVinculado_ > 99) tituloVinculado_ = 1;
  for (std::size_t i = 0; i < kNamedForms; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Mod %02u", static_cast<unsigned>(i));
    formNames_[i] = s.getString(key, "", 17);
  }
  link_.setTestDsr(testaDsr_);
}

void Mp20::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("ForcaAbertura", forcaAbertura_ ? 1 : 0);
  s.writeNumber("TestaDSR", testaDsr_ ? 1 : 0);
  s.writeNumber("ImprimeCheque", imprimeCheque_ ? 1 : 0);
  s.writeNumber("GerarTrace", gerarTrace_ ? 1 : 0);
  s.writeNumber("TipoVinculado", static_cast<std::uint32_t>(tipoVinculado_));
  s.writeNumber("TituloVinculado", static_cast<std::uint32_t>(tituloVinculado_));
  for (std::size_t i = 0; i < kNamedForms; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Mod %02u", static_cast<unsigned>(i));
    s.writeString(key, formNames_[i]);
  }
}

void Mp20::readOwnDayState(const ProfileSection& s) { day_.read(s); }

bool Mp20::saveDay() {
  if (!day_.save(kSection)) {
    logError("Estado do dia nao gravado em devstat.ini");
    return false;
  }
  return true;
}

std::int32_t Mp20::initPrinter(OpenPurpose) {
  link_.setTestDsr(testaDsr_);
  link_.attach(port());
  line_.clear();
  link_.setLongCommand(false);
  link_.execute(kCmdOnOpen, {}, kOnOpenMs);
  if (!readStatus()) {
    logError("Impressora nao responde em %s", portSettings().c_str());
    link_.detach();
    return DRVRET_NAOPRONTO;
  }
  dayCheck();
  line_.setTextMode(false);
  readStatus();
  return 0;
}

void Mp20::closingPort() { link_.detach(); }

std::int32_t Mp20::printLine(const char* text, std::uint32_t flags) {
  return line_.print(text, flags, 10000) ? 0 : DRVRET_ERRO;
}

bool Mp20::readStatus() {
  link_.execute(kCmdStatus, {}, 1000);
  return link_.answered();
}

std::string Mp20::errorText() {
  if (lastError() != 0) return FiscalDriver::errorText();
  const std::uint8_t st1 = link_.st1(), st2 = link_.st2();
  // No bit of its own, 00/00 included, is "Erro Indeterminado" here: this
  // printer has no "Sem Erro".
  std::string what = st1 == 0xFF ? std::string("Falha de Comunicação com a Impressora")
                                 : ecfmp2550::StatusErrorText(st1, st2);
  if (st1 == 0 && st2 == 0) what = "Erro Indeterminado";
  char text[400];
  std::snprintf(text, sizeof text, "Erro MP-20: %02X/%02X: %s", st1, st2, what.c_str());
  logError("%s", text);
  return text;
}

std::int32_t Mp20::refuse(const char* why) {
  logError("%s", why);
  setLastError(DRVRET_PARAMETRO);
  return DRVRET_PARAMETRO;
}

void Mp20::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  if (imprimeCheque_) {
    info.Capacidades |= 0x10;
    info.Cheque = 1;
  }
}

// Names of forms 2 to 5, taken at the next day opening.
bool Mp20::namePayment(const FISCAL_NOMEPAGAMENTO* name) {
  if (name == nullptr) {
    for (auto& n : formNames_) n.clear();
    return true;
  }
  FISCAL_NOMEPAGAMENTO record{};
  std::memcpy(&record, name, sizeof record);
  if (record.Modalidade < 1 || record.Modalidade > 4 || record.SubModalidade != 0) return true;
  std::string text(fiscal::boundedText(record.Nome));
  if (text.size() > 16) text.resize(16);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  formNames_[static_cast<std::size_t>(record.Modalidade - 1)] = text;
  return true;
}

// A message starts with no error of its own; the error text stays readable.
void Mp20::beforeFiscalMessage(std::uint32_t message) {
  if (message != DrvFISCAL_TextoErro) clearLastError();
}

}  // namespace kx::ecfmp20

KX_MODULE_ENTRY(kx::ecfmp20::Mp20)
