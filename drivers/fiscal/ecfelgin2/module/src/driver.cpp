/*
 * Connects the driver to the fiscal frame and to the printer's protocol. The constructor hands the
 * frame a static description and puts the command layer on top of the protocol object, so both
 * share one port, one parameter list and one last error. Settings are read into fields that the
 * message methods use later, and the model chosen there decides command names and rounding.
 * Opening attaches the protocol to the port and asks the printer one question before reporting
 * success; closing drains and detaches it again.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "elgin_driver.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/link_hooks.h"
#include "kx/kxaux/profile.h"
#include "kx/module_entry.h"
#include "printer_errors.h"

namespace kx::ecfelgin2 {
namespace {

using fiscal::OpenPurpose;
using fiscal::ProfileSection;

struct ModelInfo {
  const char* infoName;
  std::uint16_t number;
};
// Indexed by the value of Model through infoOf, so the rows must stay in the order of the enum.
// The number does not identify a model: two rows carry 15.
constexpr ModelInfo kModels[] = {
    {"Logger II", 4}, {"Termoprinter", 15}, {"Elgin MFD FIT", 6}, {"Dataregis Quick", 15}};

const ModelInfo& infoOf(Model m) { return kModels[static_cast<int>(m)]; }

// Runs before any member of Elgin2 exists, as its result feeds the base constructor. It therefore
// describes the Logger, row 0, and runtimeInfo corrects the model's fields later.
fiscal::DriverDescription describe() {
  fiscal::DriverDescription d{};
  d.section = kSection;
  d.tag = "LGG";
  d.frameErrorTexts = false;
  d.defaultPort = "COM1:115200,E,8,1";
  d.resultCaption = "Mensagem";
  d.info = {};
  fiscal::putText(d.info.Modelo, kModels[0].infoName);
  d.info.Capacidades = 0x0178D103;
  d.info.Cheque = 0;
  d.info.Parametro1 = 500;
  d.info.Parametro2 = 10;
  d.info.Parametro3 = 4;
  d.lastSearchPort = 7;
  d.searchButton = 0;  // the driver runs its own search (dialog 4)
  d.inQueue = 4096;
  d.outQueue = 4096;
  d.alignColumns = 48;
  d.errorTextMargin = 2;
  d.supervisorOneOnOpen = true;
  d.traceKeyOwnPlace = true;
  d.strings = kPrinterErrorTexts;
  return d;
}

}  // namespace

// The order of the tests matters: "Elgin Termoprinter" holds two of the words and must give
// kTermoprinter. A text with none of them, the empty one included, gives kLogger. Only a to z are
// raised, so accented bytes stay as they are.
Model ModelFromDescription(std::string description) {
  for (char& c : description) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  if (description.find("TERMOPRINTER") != std::string::npos) return Model::kTermoprinter;
  if (description.find("ELGIN") != std::string::npos) return Model::kElginFit;
  if (description.find("DATAREGIS") != std::string::npos) return Model::kDataregisQuick;
  return Model::kLogger;
}

Elgin2::Elgin2()
    : FiscalDriver(describe()),
      protocol_(fiscal::DriverLinkHooks<ProtocolHooks>(*this)),
      layer_(protocol_) {}

// The port closes here, while protocol_ and this class's overrides still exist; in the base
// destructor both would be gone.
Elgin2::~Elgin2() { closePort(); }

void Elgin2::readOwnSettings(const ProfileSection& s) {
  // The model comes from another section, so writeOwnSettings does not write it back.
  model_ =
      ModelFromDescription(ProfileSection("Descricao").getString("ImpressoraDeCupom", "", 129));
  gaveta_ = s.getNumber("Gaveta", 0) != 0;
  invertida_ = s.getNumber("Invertida", 0) != 0;
  cheque_ = s.getNumber("Cheque", 1) != 0;
  vendeEan_ = s.getNumber("VendeEAN", 0) != 0;
  timeOutRx_ = s.getNumber("TimeOutRX", 30000);
  tituloVinculado_ = s.getNumber("TituloVinculado", 1);
  modalidadeVinculado_ = s.getNumber("ModalidadeVinculado", 1);
  mapeia_ = s.getNumber("BMapeiaModalidade", 0) != 0;
  mapeamento_ = s.getNumbers("BMapeamento", kMappingRows);
  mapeamentoLogger_ = s.getNumbers("BMapeamentoLogger", kMappingRows);
  semDesconto_ = s.getNumber("SemDesconto", 0) != 0;
  cortarPapel_ = s.getNumber("CortarPapel", 0) != 0;
  linhasEntreCupons_ = s.getNumber("LinhasEntreCupons", 240);
  protocol_.setTraceOn(traceOn());
}

void Elgin2::writeOwnSettings(const ProfileSection& s) {
  s.writeNumber("Gaveta", gaveta_ ? 1 : 0);
  s.writeNumber("Invertida", invertida_ ? 1 : 0);
  s.writeNumber("Cheque", cheque_ ? 1 : 0);
  s.writeNumber("VendeEAN", vendeEan_ ? 1 : 0);
  s.writeNumber("TimeOutRX", timeOutRx_);
  s.writeNumber("TituloVinculado", tituloVinculado_);
  s.writeNumber("ModalidadeVinculado", modalidadeVinculado_);
  s.writeNumber("BMapeiaModalidade", mapeia_ ? 1 : 0);
  s.writeNumbers("BMapeamento", mapeamento_);
  s.writeNumbers("BMapeamentoLogger", mapeamentoLogger_);
  s.writeNumber("SemDesconto", semDesconto_ ? 1 : 0);
  writeTraceSetting(s);
  s.writeNumber("CortarPapel", cortarPapel_ ? 1 : 0);
  s.writeNumber("LinhasEntreCupons", linhasEntreCupons_);
}

std::int32_t Elgin2::initPrinter(OpenPurpose purpose) {
  protocol_.attach(port());
  protocol_.setTraceOn(traceOn());
  // A probe gets a single try, so a port where nothing answers is given up sooner.
  protocol_.setTries(purpose == OpenPurpose::kProbe ? 1 : kDefaultTries);
  layer_.clearText();
  logTrace("Abertura do driver solicitado com fabricante = %d", static_cast<int>(model_));
  // This first reading is the test that a printer answers. On failure the protocol must let go of
  // the port again.
  if (!layer_.readInteger("Indicadores")) {
    protocol_.detach();
    return DRVRET_NAOPRONTO;
  }
  layer_.ReadPaymentMethods(false);
  // A reopening in the middle of the host's work, as ArquivoNFP does, keeps the seller.
  if (purpose == OpenPurpose::kHost) vendedor_.clear();
  return 0;
}

void Elgin2::closingPort() {
  // Draining needs the port, so it comes before the detach.
  protocol_.drainInput();
  protocol_.detach();
  logTrace("Fechamento do driver solicitado");
}

std::int32_t Elgin2::printLine(const char* text, std::uint32_t flags) {
  return layer_.printLine(text, flags);
}

// Code 0 leaves the text to the frame. A negative code has only the protocol's text; a positive
// one, such as 7004, is looked up at kErrorTextBase + 7004 and the protocol's text follows it.
std::string Elgin2::errorText() {
  const std::int32_t code = protocol_.lastError();
  if (code == 0) return FiscalDriver::errorText();
  std::string text;
  if (code < 0) {
    text = protocol_.lastErrorText();
  } else {
    text = stringText(kErrorTextBase + static_cast<std::uint32_t>(code), "Erro indeterminado");
    text += ' ';
    text += protocol_.lastErrorText();
  }
  logError("Erro %d %s no Comando %.128s", static_cast<int>(code),
           protocol_.lastErrorText().c_str(), protocol_.request().c_str());
  logTrace("ErroLiteral: %s", text.c_str());
  return text;
}

void Elgin2::runtimeInfo(FISCAL_INFODRIVER& info) {
  fiscal::putText(info.Modelo, infoOf(model_).infoName);
  info.Parametro3 = infoOf(model_).number;
  if (gaveta_) info.Capacidades |= CAP_GAVETA;
  if (cheque_) {
    info.Capacidades |= CAP_CHEQUE;
    info.Cheque = 1;
  }
  // The capabilities in describe() include bit 0x8000, so the other models must clear it:
  // 0x0178D103 becomes 0x01785103.
  if (model_ == Model::kTermoprinter)
    info.Capacidades |= 0x8000;
  else
    info.Capacidades &= ~std::uint32_t{0x8000};
}

bool Elgin2::exec(const char* command, std::uint32_t timeoutMs) {
  return protocol_.ExecCommand(command, timeoutMs);
}

void Elgin2::addOperator(const std::string& code) {
  // Without a code the parameter is left out, not sent empty.
  if (!code.empty()) params().AddTextParam("Operador", code);
}

// The host's opening works with the settings as the file holds them now.
std::int32_t Elgin2::Abre(const FISCAL_DADOSPDV* dados) {
  readSettings();
  return FiscalDriver::Abre(dados);
}

std::int32_t Elgin2::PreparaCheque(const FISCAL_CHEQUE*) {
  return cheque_ ? DRVRET_NAOPRONTO : DRVRET_TIMEOUT;
}

}  // namespace kx::ecfelgin2

KX_MODULE_ENTRY(kx::ecfelgin2::Elgin2)
