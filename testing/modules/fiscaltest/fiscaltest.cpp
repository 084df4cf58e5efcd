// fiscaltest.d32: a fiscal driver on the frame, without a printer protocol.
#include "kx/testing/fiscaltest.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/driver.h"
#include "kx/fiscal/host_records.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/libload.h"
#include "kx/kxaux/comm.h"
#include "kx/module_entry.h"

namespace {

namespace ft = kx::testing::fiscaltest;
using kx::fiscal::DriverDescription;
using kx::fiscal::FiscalDriver;
using kx::fiscal::Message;
using kx::fiscal::OpenPurpose;
using kx::fiscal::ProfileSection;
using kx::module::pointerParam;
using namespace kx::platform;

constexpr StringEntry kStrings[] = {
    {1000 + ft::kKnownPrinterError, "Tampa Aberta"},
};

constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 10, 10, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 45, 8, 60, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 115, 8, 60, 14, kCtlTabStop},
    {ft::kCtlDrawer, ControlKind::kCheckBox, "&Gaveta Instalada", 10, 30, 100, 10,
     kCtlGroup | kCtlTabStop},
    {ft::kCtlTrace, ControlKind::kCheckBox, "&Gerar Trace", 10, 42, 100, 10, kCtlTabStop},
    {ft::kCtlInfoButton, ControlKind::kButton, "&Informações...", 10, 60, 70, 14, kCtlTabStop},
    {ft::kCtlReceiptsButton, ControlKind::kButton, "Compro&vantes...", 90, 60, 70, 14, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 10, 84, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 65, 84, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 120, 84, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {
    ft::kDialogConfig,         "Configuração Impressora Fiscal de Teste", 185, 106, kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressora Fiscal de Teste", 10, 10, 180, 8, 0},
    {101, ControlKind::kStatic, "Versão 1.00", 10, 22, 180, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 75, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {ft::kDialogAbout, "Sobre o Device Driver",  200, 62,
                                           kAboutControls,   std::size(kAboutControls)};

constexpr DialogControl kInfoControls[] = {
    {ft::kCtlInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 120, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 100, 130, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    ft::kDialogInfo,         "Informações da Impressora de Teste", 250, 150, kInfoControls,
    std::size(kInfoControls)};

DriverDescription describe() {
  DriverDescription d{};
  d.section = ft::kSection;
  d.tag = ft::kTag;
  d.defaultPort = ft::kDefaultPort;
  d.resultCaption = ft::kCaption;
  d.info = {};
  kx::fiscal::putText(d.info.Modelo, ft::kModel);
  d.info.Capacidades = 0x1 | 0x2 | 0x100 | CAP_EVENTOS;
  d.info.Parametro1 = 999;
  d.info.Parametro2 = 3;
  d.info.Parametro3 = 7;
  d.strings = StringTable(kStrings);
  d.acceptsEvents = true;
  d.supervisorOneOnOpen = true;
  return d;
}

class InfoDialog final : public DialogHandler {
 public:
  void onInit(DialogWindow& dialog) override {
    const std::int32_t stops[] = {130};
    dialog.setTabStops(ft::kCtlInfoList, stops, 1);
    kx::fiscal::AddInfoLine(dialog, ft::kCtlInfoList, "Modelo:", ft::kModel);
    kx::fiscal::AddInfoLine(dialog, ft::kCtlInfoList, nullptr, "sem rotulo");
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == 1 || id == 2) dialog.end(1);
  }
};

class TestDriver final : public FiscalDriver {
 public:
  TestDriver() : FiscalDriver(describe()) {}

  std::int32_t initPrinter(OpenPurpose purpose) override {
    ++openings_;
    if (purpose == OpenPurpose::kReopen) ++reopenings_;
    if (failNextInit_) {
      failNextInit_ = false;
      return DRVRET_NAOPRONTO;
    }
    if ((KXAUX_GetCommStatus(port()) & MS_DSR_ON) == 0) {
      logError("Impressora nao responde em %s", portSettings().c_str());
      return DRVRET_NAOPRONTO;
    }
    return 0;
  }

  std::int32_t printLine(const char* text, std::uint32_t flags) override {
    if (!portOpen()) return DRVRET_ERRO;
    std::string line = text;
    if ((flags & IMP_FIMLINHA) != 0) line.push_back('\n');
    for (char c : line) {
      if (KXAUX_SendCommChar(port(), static_cast<unsigned char>(c)) < 0) return DRVRET_ERRO;
    }
    return 0;
  }

 protected:
  void readOwnSettings(const ProfileSection& s) override {
    drawer_ = s.getNumber(ft::kKeyDrawer, 0) != 0;
    receipts_.kind = static_cast<std::int32_t>(s.getNumber(ft::kKeyReceipts, 1));
    receipts_.title = static_cast<std::int32_t>(s.getNumber(ft::kKeyTitle, 40));
    receipts_.modality = static_cast<std::int32_t>(s.getNumber(ft::kKeyModality, 60));
  }

  void writeOwnSettings(const ProfileSection& s) override {
    s.writeNumber(ft::kKeyDrawer, drawer_ ? 1 : 0);
    s.writeNumber(ft::kKeyReceipts, static_cast<std::uint32_t>(receipts_.kind));
    s.writeNumber(ft::kKeyTitle, static_cast<std::uint32_t>(receipts_.title));
    s.writeNumber(ft::kKeyModality, static_cast<std::uint32_t>(receipts_.modality));
  }

  void readOwnDayState(const ProfileSection& s) override {
    firstOrder_ = s.getNumber(ft::kKeyFirstOrder, 0);
  }

  void runtimeInfo(FISCAL_INFODRIVER& info) override {
    if (drawer_) info.Capacidades |= CAP_GAVETA;
  }

  void identificationEvent(FISCAL_EVENTO& event) override {
    event.Identificacao.Tipo = 2;
    kx::fiscal::putText(event.Identificacao.Dispositivo, "ECF-IF");
    kx::fiscal::putText(event.Identificacao.Fabricante, "TESTE");
    kx::fiscal::putText(event.Identificacao.Modelo, ft::kModel);
    event.Identificacao.NumeroCaixa = 1;
  }

  bool receiptsOff() const override { return receipts_.kind == 0; }

  const DialogTemplate& configTemplate() const override { return kConfigTemplate; }
  const DialogTemplate& aboutTemplate() const override { return kAboutTemplate; }

  void configInit(DialogWindow& dialog) override {
    dialog.setChecked(ft::kCtlDrawer, drawer_);
    dialog.setChecked(ft::kCtlTrace, traceOn());
  }

  void configReadBack(DialogWindow& dialog) override {
    drawer_ = dialog.isChecked(ft::kCtlDrawer);
    setTraceOn(dialog.isChecked(ft::kCtlTrace));
  }

  void configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == ft::kCtlReceiptsButton) {
      kx::fiscal::ReceiptSettings edited = receipts_;
      edited.titleMin = 40;
      edited.titleMax = 59;
      edited.modalityMin = 60;
      edited.modalityMax = 79;
      kx::fiscal::ReceiptsDlgProc receipts(edited);
      if (dialog.runChild(kx::fiscal::kReceiptsTemplate, receipts) == 1) receipts_ = edited;
      return;
    }
    if (id == ft::kCtlInfoButton) {
      // A newly chosen port is the one asked.
      if (!openForButton(dialog)) return;
      InfoDialog info;
      dialog.runChild(kInfoTemplate, info);
      closePort();
    }
  }

  std::int32_t FechaCupom(const FISCAL_VENDA* sale) override { return closeCoupon(sale); }

  std::optional<std::int32_t> onOwnMessage(const Message& m) override {
    switch (m.message) {
      case ft::kWait:
        return waitFor(static_cast<std::uint32_t>(m.p1));
      case ft::kSetError: {
        const char* text = pointerParam<const char>(m.p2);
        setLastError(static_cast<std::int32_t>(m.p1), text != nullptr ? text : "");
        return 0;
      }
      case ft::kOpenDay:
        if (!writeDayState(true, {{ft::kKeyFirstOrder, std::to_string(m.p1)}})) return DRVRET_ERRO;
        firstOrder_ = static_cast<std::uint32_t>(m.p1);
        return 0;
      case ft::kCloseDay:
        if (!writeDayState(false, {{ft::kKeyFirstOrder, "0"}})) return DRVRET_ERRO;
        firstOrder_ = 0;
        return 0;
      case ft::kQuery:
        return query(static_cast<std::int32_t>(m.p1));
      case ft::kEvent: {
        FISCAL_EVENTO event{};
        event.Tipo = static_cast<std::int32_t>(m.p1);
        return DeliverEvent(event);
      }
      case ft::kLibLoad:
        return callLibrary(pointerParam<const char>(m.p1), pointerParam<const char>(m.p2));
      case ft::kText:
        return copyText(static_cast<std::int32_t>(m.p1), pointerParam<char>(m.p2));
      case ft::kFailNextInit:
        failNextInit_ = m.p1 != 0;
        return 0;
      default:
        return std::nullopt;
    }
  }

 private:
  std::int32_t waitFor(std::uint32_t span) {
    std::uint32_t deadline = span;
    yield(&deadline, 1);
    std::int32_t polls = 0;
    while (yield(&deadline, 0) == 0) {
      if (++polls >= 1000000) break;  // a deadline that never ends
    }
    return polls;
  }

  std::int32_t query(std::int32_t what) const {
    switch (what) {
      case ft::kOpenCount:
        return openCount();
      case ft::kPortOpen:
        return portOpen() ? 1 : 0;
      case ft::kIdentification:
        return identification();
      case ft::kTerminalOpen:
        return terminalAberto() ? 1 : 0;
      case ft::kFirstOrder:
        return static_cast<std::int32_t>(firstOrder_);
      case ft::kEventsInstalled:
        return eventsInstalled() ? 1 : 0;
      case ft::kDecimals:
        return dadosPdv().Decimais;
      case ft::kStore:
        return dadosPdv().Loja;
      case ft::kOpenings:
        return openings_;
      case ft::kReopenings:
        return reopenings_;
      default:
        return -1;
    }
  }

  std::int32_t copyText(std::int32_t what, char* buffer) const {
    if (buffer == nullptr) return -1;
    std::string text;
    switch (what) {
      case ft::kOperatorCode:
        text = operatorCode();
        break;
      case ft::kOperatorName:
        text = operatorName();
        break;
      case ft::kSupervisorCode:
        text = supervisorCode();
        break;
      case ft::kSupervisorName:
        text = supervisorName();
        break;
      case ft::kPortSettings:
        text = portSettings();
        break;
      case ft::kCurrency:
        text = std::string(kx::fiscal::boundedText(dadosPdv().Moeda));
        break;
      default:
        return -1;
    }
    text.resize(std::min<std::size_t>(text.size(), 63));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<std::int32_t>(text.size());
  }

  // Prints the message lines (at most 7) and one line per payment.
  std::int32_t closeCoupon(const FISCAL_VENDA* record) {
    kx::fiscal::Sale sale;
    const std::int32_t r = kx::fiscal::readSale(record, 7, &sale);
    if (r != 0) {
      setLastError(r);
      return r;
    }
    for (const std::string& line : sale.mensagens) {
      if (printText(line, IMP_FIMLINHA) != 0) return DRVRET_ERRO;
    }
    for (const kx::fiscal::Payment& p : sale.pagamentos) {
      if (printText(p.nome, IMP_FIMLINHA) != 0) return DRVRET_ERRO;
    }
    return 0;
  }

  static std::int32_t callLibrary(const char* name, const char* function) {
    kx::fiscal::LIBHANDLE library = kx::fiscal::LibLoad(name);
    if (library == nullptr) return -1;
    using Function = int (*)();
    auto call = reinterpret_cast<Function>(kx::fiscal::LibGetProc(library, function));
    const std::int32_t r = call != nullptr ? call() : -2;
    kx::fiscal::LibFree(library);
    return r;
  }

  bool drawer_ = false;
  kx::fiscal::ReceiptSettings receipts_;
  std::uint32_t firstOrder_ = 0;
  std::int32_t openings_ = 0;
  std::int32_t reopenings_ = 0;
  bool failNextInit_ = false;
};

}  // namespace

KX_MODULE_ENTRY(TestDriver)
