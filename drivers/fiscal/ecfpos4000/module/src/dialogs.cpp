// The driver's dialogs: configuration (1), about (7), payment mapping (12),
// printer information (5), printer clock (10); the receipts dialog (11) is
// the frame's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kx/fiscal/dialogs.h"
#include "kx/kxaux/dates.h"
#include "pos4000_driver.h"

namespace kx::ecfpos4000 {
namespace {

using namespace kx::platform;

// The ids tie this table to configInit, configReadBack and configCommand, and 109 also to
// searchButton in the driver's description, so an id has to change in all of them together.
// Controls without a text here get theirs at run time, as 510 does with the port settings. The
// group flag on 501 and its absence on 502 and 503 make the three parity buttons one choice; the
// flag on 111 ends that group.
constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 8, 10, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 8, 50, 80, kCtlGroup | kCtlTabStop},
    {510, ControlKind::kStatic, nullptr, 96, 10, 90, 8, 0},
    {500, ControlKind::kGroupBox, " Paridade ", 8, 24, 90, 46, kCtlGroup},
    {501, ControlKind::kRadioButton, "&Nenhuma", 14, 34, 70, 10, kCtlGroup | kCtlTabStop},
    {502, ControlKind::kRadioButton, "Í&mpar", 14, 45, 70, 10, 0},
    {503, ControlKind::kRadioButton, "Pa&r", 14, 56, 70, 10, 0},
    {111, ControlKind::kCheckBox, "&Testar DSR ou CTS", 106, 28, 100, 10, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar Impressora...", 106, 42, 100, 14, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 8, 76, 100, 10, kCtlGroup | kCtlTabStop},
    {102, ControlKind::kCheckBox, "&Sinal Invertido", 18, 87, 100, 10, kCtlTabStop},
    {105, ControlKind::kCheckBox, "&Aguarda Execução da Fila", 8, 100, 110, 10, kCtlTabStop},
    {108, ControlKind::kCheckBox, "Pré &Imprime o Clichê", 8, 111, 110, 10, kCtlTabStop},
    {601, ControlKind::kCheckBox, "&Gerar Trace", 8, 122, 110, 10, kCtlTabStop},
    {114, ControlKind::kCheckBox, "Imprimir Código de &Barras", 120, 76, 110, 10, kCtlTabStop},
    {115, ControlKind::kCheckBox, "Imprimir C&heque", 120, 87, 110, 10, kCtlTabStop},
    {117, ControlKind::kStatic, "Espacejamento:", 120, 102, 60, 8, 0},
    {116, ControlKind::kEdit, nullptr, 184, 100, 20, 12, kCtlNumber | kCtlTabStop},
    {118, ControlKind::kStatic, "Linhas entre cupons:", 120, 116, 70, 8, 0},
    {103, ControlKind::kEdit, nullptr, 194, 114, 20, 12, kCtlNumber | kCtlTabStop},
    {112, ControlKind::kButton, "&Formas Pgto...", 8, 140, 62, 14, kCtlTabStop},
    {113, ControlKind::kButton, "Compro&vantes...", 74, 140, 62, 14, kCtlTabStop},
    {106, ControlKind::kButton, "&Informações...", 140, 140, 62, 14, kCtlTabStop},
    {104, ControlKind::kButton, "&Hora...", 206, 140, 40, 14, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 60, 162, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 116, 162, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 172, 162, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração  Impressora Fiscal PoS-4000 ECF-IF v1.00 (NOVA)",
    254,
    184,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressora Fiscal Itautec PoS-4000", 10, 10,
     200, 8, 0},
    {101, ControlKind::kStatic, "Versão 1.00", 10, 22, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           62, kAboutControls,          std::size(kAboutControls)};

// Dialog 12: 30 rows of modality, subtype and register letter.
constexpr int kPaymentRows = 30;
// Row r owns three ids from 101 + 3r: row 0 has 101 to 103 and row 29 has 188 to 190. The table
// below and both PaymentsDialog handlers compute them the same way.
constexpr int kFirstPaymentId = 101;
// Builds the 92 controls at compile time, 90 edit fields and two buttons, instead of listing them
// by hand. The size of the array depends on the row count, so a new count moves the buttons' slots
// along with it.
struct PaymentControls {
  DialogControl controls[kPaymentRows * 3 + 2];
  constexpr PaymentControls() : controls{} {
    for (int row = 0; row < kPaymentRows; ++row) {
      // Rows 0 to 14 stand on the left and 15 to 29 on the right, each column starting again at
      // the top: row 16 lands at x 130 and y 8 + 1 * 14 = 22. The lowest row begins at 204 and is
      // 12 high, which keeps it above the buttons at 222.
      const auto x = static_cast<std::int16_t>(row < 15 ? 8 : 130);
      const auto y = static_cast<std::int16_t>(8 + (row % 15) * 14);
      for (int c = 0; c < 3; ++c) {
        // The fields of a row are 36 units apart; the third holds a single letter and is therefore
        // half as wide.
        controls[row * 3 + c] = {kFirstPaymentId + row * 3 + c,
                                 ControlKind::kEdit,
                                 nullptr,
                                 static_cast<std::int16_t>(x + c * 36),
                                 y,
                                 static_cast<std::int16_t>(c == 2 ? 16 : 32),
                                 12,
                                 kCtlTabStop};
      }
    }
    controls[kPaymentRows * 3] = {1,  ControlKind::kDefaultButton, "OK", 70, 222, 50,
                                  14, kCtlGroup | kCtlTabStop};
    controls[kPaymentRows * 3 + 1] = {2,  ControlKind::kButton, "Cancelar", 130, 222, 50,
                                      14, kCtlTabStop};
  }
};
// The template below keeps a pointer into this object, so it needs static storage and cannot be a
// temporary.
constexpr PaymentControls kPaymentControls;
constexpr DialogTemplate kPaymentsTemplate = {12,
                                              "Mapeamento das Modalidades de Pagamento",
                                              250,
                                              244,
                                              kPaymentControls.controls,
                                              std::size(kPaymentControls.controls)};

constexpr std::int32_t kInfoList = 106;
constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {107, ControlKind::kButton, "&Liberar Redução Z 30 Dias", 5, 160, 110, 14, kCtlTabStop},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    5, "Informações da Impressora", 250, 180, kInfoControls, std::size(kInfoControls)};

// ClockDialog fills 104 with the time and rewrites the label of 105 after each successful reading;
// the label given here is the one for a clock not on summer time.
constexpr DialogControl kClockControls[] = {
    {103, ControlKind::kStatic, "Hora:", 10, 10, 30, 8, 0},
    {104, ControlKind::kStatic, nullptr, 44, 10, 40, 8, 0},
    {105, ControlKind::kButton, "Ativar &Horário de Verão", 10, 26, 120, 14, kCtlTabStop},
    {2, ControlKind::kDefaultButton, "&Fim", 140, 26, 40, 14, kCtlTabStop},
};
constexpr DialogTemplate kClockTemplate = {10, "Hora da Impressora", 190,
                                           50, kClockControls,       std::size(kClockControls)};

std::string number(long value) { return std::to_string(value); }

// Edits the payment table on screen and touches the settings only when OK finds every row valid.
// It ends with 1 after storing and 0 on cancel.
class PaymentsDialog final : public DialogHandler {
 public:
  explicit PaymentsDialog(LayerSettings& settings) : settings_(settings) {}
  void onInit(DialogWindow& d) override {
    for (int row = 0; row < kPaymentRows; ++row) {
      // One number packs both fields as modality * 256 + subtype: 513 is shown as 2 and 1. Zero
      // marks a free row, whose two fields stay blank rather than showing zeros.
      const std::int32_t kx = settings_.modKx[row];
      const std::int32_t ecf = settings_.modEcf[row];
      const int id = kFirstPaymentId + row * 3;
      d.setText(id, kx != 0 ? number(kx / 256).c_str() : "");
      d.setText(id + 1, kx != 0 ? number(kx % 256).c_str() : "");
      // Registers 1 to 19 appear as 'a' to 's', so 3 is 'c'. For any other value the first
      // character is the terminator, which gives an empty field.
      const char letter[2] = {ecf >= 1 && ecf <= 19 ? static_cast<char>('a' + ecf - 1) : '\0', 0};
      d.setText(id + 2, letter);
    }
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel) {
      d.end(0);
      return;
    }
    if (id != kIdOk) return;
    // The rows are gathered in local arrays first. A bad letter in a later row returns from the
    // loop with the settings untouched and the dialog still open.
    std::array<std::int32_t, 30> kx{};
    std::array<std::int32_t, 30> ecf{};
    for (int row = 0; row < kPaymentRows; ++row) {
      const int base = kFirstPaymentId + row * 3;
      // Spaces around the letter are dropped before it is checked, so a field of blanks counts as
      // empty.
      std::string letter = d.text(base + 2);
      while (!letter.empty() && letter.back() == ' ') letter.pop_back();
      while (!letter.empty() && letter.front() == ' ') letter.erase(0, 1);
      // An empty letter is allowed and means no register, stored as 0; capitals are refused by the
      // range test below.
      if (letter.empty()) {
        ecf[row] = 0;
      } else if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 's') {
        ecf[row] = letter[0] - 'a' + 1;
      } else {
        d.messageBox("Registrador Itautec deve ser uma letra em 'a' e 's' !", "Erro",
                     kMbOk | kMbIconError);
        d.setFocus(base + 2);
        return;
      }
      // Text without a leading number counts as 0, so two blank fields give 0, a free row. "2" and
      // "1" give 2 * 256 + 1 = 513. The subtype has to stay below 256 for onInit to split the
      // number back into the same two fields.
      kx[row] = std::atoi(d.text(base).c_str()) * 256 + std::atoi(d.text(base + 1).c_str());
    }
    // Both arrays are replaced together, because a modality and its register are matched by their
    // index.
    settings_.modKx = kx;
    settings_.modEcf = ecf;
    d.end(1);
  }

 private:
  LayerSettings& settings_;
};

const char* yesNo(bool v) { return v ? "Sim" : "Não"; }

// Reads the printer while the dialog opens and lists the answers. It needs the port open for its
// whole life, which configCommand takes care of. Each record is optional: when one cannot be read
// its lines are left out or replaced by a text saying so, and the rest of the list still follows.
class InfoDialog final : public DialogHandler {
 public:
  explicit InfoDialog(Pos4000& driver) : driver_(driver) {}
  void onInit(DialogWindow& d) override {
    const std::int32_t stops[] = {130};
    d.setTabStops(kInfoList, stops, 1);
    CommandLayer& layer = driver_.layer();
    const auto line = [&](const char* label, const std::string& value) {
      fiscal::AddInfoLine(d, kInfoList, label, value.c_str());
    };
    // This shows the model the layer already holds; configCommand reads it before it creates this
    // dialog.
    line("Modelo:", "ECF-IF " + modelText(layer.model()));
    // There are three outcomes: no answer from the printer, an empty queue, or commands still
    // waiting.
    const auto queue = layer.readQueue();
    line("Fila:", !queue                         ? "Indeterminada"
                  : *queue == QueueState::kEmpty ? "Vazia"
                                                 : "Há Comandos");
    if (const auto status = layer.readStatusRecord()) {
      line("Energia", powerStateText(status->power));
      line("Erro", status->error != 0 ? number(status->error) : "Nenhum");
      line("CmdErro", number(status->failedCommand));
    }
    if (const auto flags = layer.readFlags()) {
      line("Fiscal", yesNo(flags->fiscal));
      line("Pós-Redução.", yesNo(flags->postReduction));
      line("N.Equipamento.", yesNo(flags->equipmentNumber));
      line("Usuário", yesNo(flags->user));
      line("Clichê", flags->cliche ? "Definido" : "Indefinido");
      line("H.Verão", flags->daylightSaving ? "Ativado" : "Desativado");
      line("Cripto", yesNo(flags->cryptography));
      line("Sequencia", flags->sequence ? "Definido" : "Indefinido");
    }
    // Both lines name the document the printer holds open, as its number.
    if (const auto doc = layer.readDocStateRecord()) {
      const std::string state = number(doc->state);
      line("Cupom Andamento", state);
      line("Cupom Pós-Redução", state);
    }
    const auto date = layer.readOpeningDate();
    // A failed read and an empty date are shown alike.
    line("Data Abertura", date && !date->empty() ? *date : "Indefinida");
    fiscal::AddInfoLine(d, kInfoList, "Informacoes Adicionais", "");
    // Besides returning the record, readInfo updates versao_, so it has to come before the version
    // tests further down.
    if (const auto info = driver_.readInfo()) {
      char caixa[16];
      std::snprintf(caixa, sizeof caixa, "%03u", info->checkout);
      line("Caixa", caixa);
      line("Versao", info->version);
      line("H.Verão", info->daylightSaving ? "Ativado" : "Desativado");
      line("Data", info->date);
      line("Hora", info->time);
      line("Reducao Z", info->reductionDone ? "Efetuada" : "Nao Efetuada");
      line("Data Mov.", info->fiscalDate);
    } else {
      line("Comando 10", "Nao Suportado");
    }
    line("Versão Suportada", driver_.version() == 100 ? "1.00" : "* NAO SUPORTADA *");
    fiscal::AddInfoLine(d, kInfoList, "Alíquotas:", "");
    // The order of the test matters: the table is loaded first, and the count and entries are used
    // only if that succeeded. A failed load and a table with no rates both end in the line for no
    // rates.
    if (layer.loadTaxTable() && layer.ratesProgrammed() != 0) {
      for (std::size_t i = 0; i < layer.ratesProgrammed(); ++i) {
        // The rate is a whole number of hundredths: 1750 is shown as "17,50" and 705 as "07,05".
        const TaxEntry e = layer.taxTable()[i];
        char label[16];
        char value[16];
        std::snprintf(label, sizeof label, "T %02u", e.code);
        std::snprintf(value, sizeof value, "%02u,%02u", e.percentTimes100 / 100,
                      e.percentTimes100 % 100);
        line(label, value);
      }
    } else {
      fiscal::AddInfoLine(d, kInfoList, nullptr, "Nenhuma Alíquota Configurada");
    }
    // The warning comes after the list is filled, so the unsupported version can be seen in the
    // details too.
    if (driver_.version() == 0) {
      d.messageBox(
          "Versão da Impressora Não Suportada por Este Driver. Instale o Driver Apropriado !",
          "** ATENCAO **", kMbOk | kMbIconWarning);
    }
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    // The release runs with this dialog as parent and the dialog stays open afterwards, without
    // reading the list again.
    if (id == 107) driver_.releaseUnused(d);
    if (id == kIdOk || id == kIdCancel) d.end(1);
  }

 private:
  Pos4000& driver_;
};

// Shows the printer's time and switches its summer time. The last record read, info_, decides both
// the button's label and the command the button sends, so it is read again after each switch.
class ClockDialog final : public DialogHandler {
 public:
  explicit ClockDialog(Pos4000& driver) : driver_(driver) {}
  void onInit(DialogWindow& d) override { refresh(d); }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == 105) {
      // Without a record the current state is unknown, and so is which of the two commands would
      // be right.
      if (!info_) return;
      // The command is the opposite of the state last read, matching the label the user saw.
      const std::uint8_t command = info_->daylightSaving ? cmd::kDaylightOff : cmd::kDaylightOn;
      if (driver_.layer().run(plainRequest(command)) == ExecResult::kFailed) {
        driver_.ResultBox(d, DRVRET_ERRO);
      }
      // The state is read back even after a failed command, so the label follows what the printer
      // reports and not what was asked of it.
      refresh(d);
      return;
    }
    if (id == kIdOk || id == kIdCancel) d.end(1);
  }

 private:
  void refresh(DialogWindow& d) {
    // The old record is replaced first; after a failed read info_ is empty, and the button is
    // hidden because it could not choose a command.
    info_ = driver_.readInfo();
    if (!info_) {
      driver_.ResultBox(d, DRVRET_NAOPRONTO);
      d.show(105, false);
      return;
    }
    // The first four digits are hours and minutes: "1435" gives "14:35". With fewer than four,
    // nothing follows the colon.
    char time[16];
    std::snprintf(time, sizeof time, "%.2s:%.2s", info_->time.c_str(),
                  info_->time.size() >= 4 ? info_->time.c_str() + 2 : "");
    d.setText(104, time);
    d.setText(105,
              info_->daylightSaving ? "Desativar &Horário de Verão" : "Ativar &Horário de Verão");
  }

  Pos4000& driver_;
  std::optional<InfoRecord> info_;
};

std::string withParity(const std::string& settings, char parity) {
  // "COM1:9600,E,8,1": the parity letter follows the first comma.
  std::string text = settings;
  // With 'N' the example above becomes "COM1:9600,N,8,1". Settings with no comma, or with nothing
  // after it, come back unchanged.
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos && comma + 1 < text.size()) text[comma + 1] = parity;
  return text;
}

}  // namespace

const DialogTemplate& Pos4000::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Pos4000::aboutTemplate() const { return kAboutTemplate; }

void Pos4000::configInit(DialogWindow& d) {
  d.setText(510, portSettings().c_str());
  // Takes the letter from the same place withParity writes it; settings without one are shown as
  // no parity.
  const std::size_t comma = portSettings().find(',');
  const char parity = comma != std::string::npos && comma + 1 < portSettings().size()
                          ? portSettings()[comma + 1]
                          : 'N';
  d.setChecked(501, parity == 'N');
  d.setChecked(502, parity == 'O');
  d.setChecked(503, parity == 'E');
  d.setChecked(111, options_.checkLines);
  d.setChecked(110, gaveta_);
  d.setChecked(102, sinalInvertido_);
  // The inverted signal can be chosen only with a drawer installed; configCommand applies the same
  // rule when the drawer box is clicked.
  d.enable(102, gaveta_);
  d.setChecked(105, options_.waitQueue);
  d.setChecked(108, layerSettings_.imprimeCliche);
  d.setChecked(601, traceOn());
  d.setChecked(114, layerSettings_.imprimirEan);
  d.setChecked(115, layerSettings_.imprimeCheque);
  // Two characters are enough for the values configReadBack accepts, 0 and 9 to 12.
  d.limitText(116, 2);
  d.setText(116, std::to_string(layerSettings_.espacejamento).c_str());
  d.setText(103, std::to_string(layerSettings_.linhasEntreCupons).c_str());
}

// Takes the controls over into the driver's fields. It only checks the spacing, and a bad spacing
// does not stop the other values from being taken.
void Pos4000::configReadBack(DialogWindow& d) {
  const char parity = d.isChecked(502) ? 'O' : d.isChecked(503) ? 'E' : 'N';
  // Only the parity letter changes; port, speed and the rest come from the current settings.
  setPortSettings(withParity(portSettings(), parity));
  options_.checkLines = d.isChecked(111);
  gaveta_ = d.isChecked(110);
  sinalInvertido_ = d.isChecked(102);
  options_.waitQueue = d.isChecked(105);
  layerSettings_.imprimeCliche = d.isChecked(108);
  setTraceOn(d.isChecked(601));
  // The protocol options carry their own copy of the trace flag, so it is set right after the
  // frame's flag has changed.
  options_.trace = traceOn();
  layerSettings_.imprimirEan = d.isChecked(114);
  layerSettings_.imprimeCheque = d.isChecked(115);
  // An empty field reads as 0, which is valid and stands for the default spacing. A value such as
  // 8 brings the warning, and the spacing stored before is kept.
  const int spacing = std::atoi(d.text(116).c_str());
  if (spacing == 0 || (spacing >= 9 && spacing <= 12)) {
    layerSettings_.espacejamento = spacing;
  } else {
    d.messageBox(
        "Espacejamento deve ser um valor entre 9 e 12, ou zero para assumir o valor padrao !",
        kCaption, kMbOk | kMbIconWarning);
  }
  layerSettings_.linhasEntreCupons = std::atoi(d.text(103).c_str());
}

// Handles the buttons of the configuration dialog. The child dialogs for payments and receipts
// store their results in layerSettings_ as soon as they are confirmed, before configReadBack takes
// the other controls.
void Pos4000::configCommand(DialogWindow& d, std::int32_t id, std::int32_t) {
  switch (id) {
    case 110:
      d.enable(102, d.isChecked(110));
      return;
    case 112: {
      PaymentsDialog payments(layerSettings_);
      d.runChild(kPaymentsTemplate, payments);
      return;
    }
    case 113: {
      fiscal::ReceiptSettings receipts;
      // The three numbers are kept by position: kind, title, modality. The dialog works on a copy,
      // which goes back in the same order only when it ends with 1.
      receipts.kind = layerSettings_.opcVinculado[0];
      receipts.title = layerSettings_.opcVinculado[1];
      receipts.modality = layerSettings_.opcVinculado[2];
      receipts.titleMin = 40;
      receipts.titleMax = 59;
      receipts.modalityMin = 60;
      receipts.modalityMax = 79;
      fiscal::ReceiptsDlgProc dialog(receipts);
      if (d.runChild(fiscal::kReceiptsTemplate, dialog) == 1) {
        layerSettings_.opcVinculado = {receipts.kind, receipts.title, receipts.modality};
      }
      return;
    }
    case 106:
    case 104: {
      // The buttons that need the printer read the controls first.
      if (!openForButton(d)) return;
      if (id == 106) {
        // InfoDialog shows the stored model without asking for it, so it is read here, and a
        // printer that fails this read gets an error box in place of the dialog.
        if (!layer_.readModel()) {
          ResultBox(d, DRVRET_ERRO);
        } else {
          InfoDialog info(*this);
          d.runChild(kInfoTemplate, info);
        }
      } else {
        ClockDialog clock(*this);
        d.runChild(kClockTemplate, clock);
      }
      closePort();
      return;
    }
    default:
      return;
  }
}

// Asks the printer to work again after a long time without use. An X reading first tests whether
// it is really blocked, and without that sign the user has to confirm a second time. Any answer
// other than yes ends it before the release command is sent.
void Pos4000::releaseUnused(DialogWindow& d) {
  const int answer = d.messageBox(
      "Esta função tentará liberar a utização da impressora caso ela não tenha sido utilizada "
      "por mais de 30 dias. Para isso, a data do micro e da impressora deverão  ser iguais. "
      "Antes da Execução será efetuada uma Leitura X para Confirmar o Estado do ECF.\r\n"
      "Confirma Execução deste Comando ?",
      "Confirma", kMbYesNoCancel | kMbIconQuestion);
  if (answer != kIdYes) return;
  const bool readingFailed = LeituraX(false) != 0;
  // Only a failed reading with printer error 15 counts as blocked. The error code is looked at
  // after a failure alone, so a reading that succeeded never counts as blocked; a failure with
  // another code leads to the second question too.
  const bool locked = readingFailed && protocol_.lastError() == 15;
  if (!locked) {
    const int go = d.messageBox(
        "Aparentemente a Impressora Não necessita de Desbloqueio.\r\n"
        "Deseja Continuar a Operação Assim Mesmo ?",
        "Confirma", kMbYesNo | kMbIconQuestion);
    if (go != kIdYes) return;
  }
  protocol_.readStatus();
  REGDATA today{};
  KXAUX_DataAtual(&today);
  char ddmmyyyy[16];
  // The computer's date goes out as eight digits: day 5 of month 3 starts with "0503", followed by
  // the four-digit year. The first message tells the user that this date and the printer's must
  // agree.
  std::snprintf(ddmmyyyy, sizeof ddmmyyyy, "%02u%02u%04u", today.day, today.month, today.year);
  if (layer_.run(releaseUnusedRequest(ddmmyyyy)) == ExecResult::kFailed) {
    ResultBox(d, DRVRET_ERRO);
    return;
  }
  d.messageBox("Comando Aceito pela Impressora !", "Ok !", kMbOk | kMbIconInformation);
}

}  // namespace kx::ecfpos4000
