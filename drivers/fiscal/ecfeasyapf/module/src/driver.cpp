/*
 * Connects the Quattro printer to the fiscal frame: it describes the driver, loads and stores its
 * profile settings and day state, readies the printer each time the port is opened, and turns the
 * last protocol error into text for the host. The constructor chains the pieces, so that commands
 * pass from the layer through the protocol to the port that initPrinter attaches. What initPrinter
 * learns here, the model and the firmware generation, later decides which commands the day and
 * drawer methods send.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kx/ecfifs7000/shared_routines.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/module_entry.h"
#include "quattro_driver.h"
#include "strings.h"

namespace kx::ecfeasyapf {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

constexpr std::uint32_t kQueue = 2048;
constexpr unsigned kVersionText = 4;
// One read of the registers, also for the COO; this printer keeps totals
// for tax codes '1' to '8' only, so '9' reads 0.
constexpr ecfifs7000::RegisterRules kRegisterRules{1, '9'};

fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "QTR1";
  d.errorTextMargin = 1;
  d.defaultPort = "COM1:9600,N,8,1";
  d.portSettingsLength = 80;
  d.resultCaption = "Resposta";
  d.info = {};
  fiscal::putText(d.info.Modelo, "Quattro 01.03");
  // Only the fixed capabilities stand here. Bits 0x4 and 0x30 are clear because they depend on the
  // profile, and runtimeInfo adds them.
  d.info.Capacidades = 0x0000010B;
  d.info.Cheque = 0;
  d.info.Parametro1 = 500;
  d.info.Parametro2 = 6;
  d.info.Parametro3 = 11;
  d.strings = kPrinterErrorTexts;
  d.lastSearchPort = 3;
  d.searchButton = 0;  // the family's own search (configCommand)
  d.inQueue = kQueue;
  d.outQueue = kQueue;
  d.traceSetting = false;  // this printer's section has no GerarTrace
  return d;
}

}  // namespace

// The class declares settings_, protocol_ and layer_ in that order, and members are built in
// declaration order. Moving them would hand the layer a protocol that is not yet constructed.
Quattro::Quattro()
    : FamilyDriver(describe(), kRegisterRules),
      protocol_(fiscal::DriverLinkHooks<ecfifs7000::Hooks>(*this), settings_,
                ecfifs7000::kQuattroVariant),
      layer_(protocol_, *this, ecfifs7000::kQuattroLayout) {}

// The port is never left held by a module that is unloaded.
Quattro::~Quattro() { closePort(); }

void Quattro::readOwnSettings(const ProfileSection& s) {
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  invertida_ = s.getNumber("Invertida", 0) != 0;
  cheque_ = s.getNumber("Cheque", 1) != 0;
  testarPapel_ = s.getNumber("TestarPapel", 1) != 0;
  vendeEan_ = s.getNumber("VendeEAN", 0) != 0;
  descricaoDetalhada_ = s.getNumber("DescricaoDetalhada", 1) != 0;
  usaPesoDescricao_ = s.getNumber("UsaPesoDescricao", 0) != 0;
  settings_.timeOutRx = s.getNumber("TimeOutRX", 30000);
  settings_.trace = false;
  // The tax table kept in the profile: "code,percent x 100", read only.
  profileTable_ = false;
  for (std::size_t i = 0; i < kProfileSlots; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "T%02u", static_cast<unsigned>(i));
    const std::string value = s.getString(key, "", 64);
    ecfifs7000::TaxSlot slot;
    const auto comma = value.find(',');
    if (comma != std::string::npos) {
      // The code field of an item is exactly three characters wide, so a longer code is cut and a
      // shorter one padded: "T1,1800" gives "T1 " and 1800.
      slot.code = value.substr(0, std::min<std::size_t>(comma, 3));
      slot.code.resize(3, ' ');
      slot.percent = static_cast<unsigned>(std::strtoul(value.c_str() + comma + 1, nullptr, 10));
      // One rate above zero is enough for taxSlot to take every slot from the profile instead of
      // the printer; slots left at zero then sell as "F  ".
      if (slot.percent != 0) profileTable_ = true;
    }
    profileRates_[i] = slot;
  }
}

void Quattro::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("Invertida", invertida_ ? 1 : 0);
  s.writeNumber("Cheque", cheque_ ? 1 : 0);
  s.writeNumber("TestarPapel", testarPapel_ ? 1 : 0);
  s.writeNumber("VendeEAN", vendeEan_ ? 1 : 0);
  s.writeNumber("DescricaoDetalhada", descricaoDetalhada_ ? 1 : 0);
  s.writeNumber("UsaPesoDescricao", usaPesoDescricao_ ? 1 : 0);
  s.writeNumber("TimeOutRX", settings_.timeOutRx);
}

void Quattro::readOwnDayState(const ProfileSection& s) {
  nOrdemInicial_ = s.getNumber("NOrdemInicial", 0);
  cupomAberto_ = s.getNumber("CupomAberto", 0) != 0;
}

// Writes the coupon flag and first document number as the members hold them now, so callers update
// those before calling.
bool Quattro::saveDay(bool open) {
  char first[16];
  std::snprintf(first, sizeof first, "%.0f", nOrdemInicial_);
  return writeDayState(open, {{"CupomAberto", cupomAberto_ ? "1" : "0"}, {"NOrdemInicial", first}});
}

// Judges the latest exchange only, so it must be called before another command is sent.
std::int32_t Quattro::failure() const {
  return protocol_.answerLength() == 0 || protocol_.refused() ? DRVRET_NAOPRONTO : DRVRET_ERRO;
}

std::int32_t Quattro::initPrinter(OpenPurpose purpose) {
  protocol_.attach(port());
  layer_.unloadTaxRates();
  if (!protocol_.shortStatus()) return DRVRET_NAOPRONTO;
  const char paper = protocol_.at(5);
  if (paper != '5' && paper != '0') return DRVRET_NAOPRONTO;
  // Other purposes keep the sale in progress; without its items or close progress FechaCupom would
  // answer DRVRET_BLOQUEADO.
  if (purpose == OpenPurpose::kHost) {
    items_.clear();
    close_.reset();
    salesperson_.clear();
  }
  protocol_.invalidateCache();
  if (layer_.readRegisters(false)) model_ = layer_.registers().model;
  if (model_ == 'C') protocol_.command(25, nullptr);
  // Stays false when the version cannot be read. By its first two characters, "01" is false, while
  // "02" and "10" are true.
  firmware2_ = false;
  if (const auto version = ecfifs7000::ReadText(protocol_, kVersionText);
      version && version->size() >= 2) {
    const char a = (*version)[0];
    const char b = (*version)[1];
    firmware2_ = a > '0' || (a == '0' && b >= '2');
  }
  // Must follow the version check, since closePending picks its way of finding an open document by
  // firmware2_.
  closePending(false);
  return 0;
}

std::string Quattro::errorText() {
  const std::string& last = protocol_.lastError();
  const int number = protocol_.errorNumber();
  if (last.empty() || number == 0) return {};
  std::string text = "Erro : ";
  if (number < 1) {
    text += last;
  } else {
    // Positive numbers are looked up from 2000 up, so error 12 is string 2012; a number without a
    // string is shown as digits.
    const char* known = stringText(static_cast<std::uint32_t>(2000 + number), nullptr);
    if (known != nullptr) {
      text += known;
    } else {
      text += std::to_string(number);
    }
  }
  logError("%s no Comando: ESC%s", text.c_str(), protocol_.request().c_str());
  return text;
}

void Quattro::runtimeInfo(FISCAL_INFODRIVER& info) {
  if (gaveta_) info.Capacidades |= 0x4;
  if (cheque_) {
    info.Capacidades |= 0x30;
    info.Cheque = 1;
  }
}

}  // namespace kx::ecfeasyapf

KX_MODULE_ENTRY(kx::ecfeasyapf::Quattro)
