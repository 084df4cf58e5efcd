// Each staged module's configuration dialog as the installer opens it
// (DM_LOAD, then DM_CONFIGURE, which holds the caller while the dialog is
// up), shown by the system itself and read back from a second thread: its
// title, its controls and the settings they show. Cancel then closes it, and
// no setting changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kx/platform/dialog_probe.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/module_host.h"

namespace {

using kx::platform::ControlKind;
using kx::platform::ControlView;
using kx::platform::DialogView;
using kx::testing::CheckoutFixture;
using kx::testing::CheckoutSetup;
using kx::testing::ModuleHost;

// Generous: the first dialog of a fresh display takes a while to come up.
constexpr std::uint32_t kShowMs = 20000;
constexpr std::uint32_t kCloseMs = 10000;

// A control the dialog must have: this id and kind, and this text unless null.
struct Control {
  std::int32_t id;
  ControlKind kind;
  const char* text;
};

// A combo box: how many items, the one selected and, when given, all of them.
struct Combo {
  std::int32_t id;
  std::size_t items;
  const char* selected;
  std::vector<std::string> all{};
};

struct DialogCase {
  const char* module;  // staged as "<module>.d32"
  const char* ini;     // korvanix.ini: settings the dialog must show
  const char* title;
  std::size_t controlCount;
  std::vector<Control> controls;
  std::vector<std::int32_t> checked;    // check boxes and radio buttons ticked
  std::vector<std::int32_t> unchecked;  // and not ticked
  std::vector<Combo> combos{};
  std::vector<std::int32_t> disabled{};
  std::vector<std::int32_t> absent{};  // ids the dialog has no control for
};

// gtest names a failing case by this.
void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.module; }

const char* kindName(std::optional<ControlKind> kind) {
  if (!kind) return "?";
  switch (*kind) {
    case ControlKind::kStatic:
      return "static";
    case ControlKind::kButton:
      return "button";
    case ControlKind::kDefaultButton:
      return "default";
    case ControlKind::kCheckBox:
      return "check";
    case ControlKind::kRadioButton:
      return "radio";
    case ControlKind::kGroupBox:
      return "group";
    case ControlKind::kEdit:
      return "edit";
    case ControlKind::kComboBox:
      return "combo";
    case ControlKind::kListBox:
      return "list";
  }
  return "?";
}

// The dialog as read, one control a line, for failure messages.
std::string describe(const DialogView& view) {
  std::ostringstream out;
  out << "\"" << view.title << "\", " << view.controls.size() << " controls:\n";
  for (const ControlView& c : view.controls) {
    out << "  " << c.id << " " << c.className << "/" << kindName(c.kind) << " \"" << c.text << "\""
        << (c.checked ? " checked" : "") << (c.enabled ? "" : " disabled")
        << (c.visible ? "" : " hidden");
    if (!c.items.empty()) out << " items " << c.items.size() << " sel " << c.selection;
    out << "\n";
  }
  return out.str();
}

const ControlView* find(const DialogView& view, const Control& wanted) {
  for (const ControlView& c : view.controls) {
    if (c.id == wanted.id && c.kind == wanted.kind &&
        (wanted.text == nullptr || c.text == wanted.text)) {
      return &c;
    }
  }
  return nullptr;
}

// The lines of `text` that set a key ("Key=value").
std::vector<std::string> settingLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('=') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// What the second thread saw: the dialog, and whether Cancel closed it.
struct Seen {
  std::optional<DialogView> dialog;
  bool closed = false;
  std::size_t leftOpen = 0;  // dialogs still up when it gave up
};

class ConfigDialogTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(ConfigDialogTest, ShowsItsControlsAndCancelChangesNothing) {
  const DialogCase& c = GetParam();
  const std::string file = std::string(c.module) + ".d32";
  CheckoutSetup setup;
  setup.korvanixIni = c.ini;
  setup.stagedFiles = {file};
  CheckoutFixture checkout(setup);
  ModuleHost host(checkout.path(file));
  ASSERT_TRUE(host.loaded()) << host.error();
  ASSERT_NE(host.load(ModuleHost::LoadInfo::kNullIdle), 0);
  const std::string iniBefore = checkout.readFile("korvanix.ini");
  const std::string devstatBefore = checkout.readFile("devstat.ini");

  Seen seen;
  std::thread probe([&seen] {
    seen.dialog = kx::platform::waitForDialog(kShowMs);
    if (seen.dialog) seen.closed = kx::platform::cancelDialog(seen.dialog->window, kCloseMs);
    // A dialog that never showed or would not close must not hold the test.
    if (!seen.closed) seen.leftOpen = kx::platform::cancelAllDialogs();
  });
  const std::int32_t result = host.configure();
  probe.join();

  ASSERT_TRUE(seen.dialog) << "no dialog came up; DM_CONFIGURE answered " << result
                           << (seen.leftOpen != 0 ? " (an unreadable one was cancelled)" : "");
  const DialogView& view = *seen.dialog;
  EXPECT_TRUE(seen.closed) << "Cancel did not close it";
  EXPECT_EQ(result, 0) << "a cancelled dialog answers 0";

  const std::string shown = describe(view);
  EXPECT_EQ(view.title, c.title);
  EXPECT_EQ(view.controls.size(), c.controlCount) << shown;
  for (const Control& wanted : c.controls) {
    EXPECT_NE(find(view, wanted), nullptr)
        << "no " << kindName(wanted.kind) << " " << wanted.id << " \""
        << (wanted.text != nullptr ? wanted.text : "*") << "\"\n"
        << shown;
  }
  for (const ControlView& control : view.controls) {
    EXPECT_TRUE(control.kind.has_value()) << control.className << " " << control.id;
  }
  for (std::int32_t id : c.checked) {
    const ControlView* control = view.control(id);
    EXPECT_TRUE(control != nullptr && control->checked) << id << " not ticked\n" << shown;
  }
  for (std::int32_t id : c.unchecked) {
    const ControlView* control = view.control(id);
    EXPECT_TRUE(control != nullptr && !control->checked) << id << " ticked\n" << shown;
  }
  for (const Combo& combo : c.combos) {
    const ControlView* control = view.control(combo.id);
    ASSERT_NE(control, nullptr) << combo.id << "\n" << shown;
    EXPECT_EQ(control->kind, ControlKind::kComboBox) << combo.id;
    EXPECT_EQ(control->items.size(), combo.items) << combo.id;
    EXPECT_EQ(control->text, combo.selected) << combo.id;
    ASSERT_GE(control->selection, 0) << combo.id;
    ASSERT_LT(static_cast<std::size_t>(control->selection), control->items.size()) << combo.id;
    EXPECT_EQ(control->items[static_cast<std::size_t>(control->selection)], combo.selected);
    if (!combo.all.empty()) {
      EXPECT_EQ(control->items, combo.all) << combo.id;
    }
  }
  for (std::int32_t id : c.disabled) {
    const ControlView* control = view.control(id);
    EXPECT_TRUE(control != nullptr && !control->enabled) << id << " enabled\n" << shown;
  }
  for (std::int32_t id : c.absent) {
    EXPECT_EQ(view.control(id), nullptr) << id << "\n" << shown;
  }

  // Cancel wrote nothing, and kept nothing: the settings the module writes
  // when installed are still the ones it was given.
  EXPECT_EQ(checkout.readFile("korvanix.ini"), iniBefore);
  EXPECT_EQ(checkout.readFile("devstat.ini"), devstatBefore);
  EXPECT_EQ(host.install(), 1);
  host.free();
  host.unload();
  const std::string iniAfter = checkout.readFile("korvanix.ini");
  const std::vector<std::string> written = settingLines(iniAfter);
  for (const std::string& line : settingLines(c.ini)) {
    EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << line << " lost:\n"
                                                                              << iniAfter;
  }
}

const std::vector<std::string> kPorts = {"COM1", "COM2", "COM3", "COM4",
                                         "COM5", "COM6", "COM7", "COM8"};
const std::vector<std::string> kParities = {"Nenhuma", "Ímpar", "Par"};

using K = ControlKind;

const DialogCase kCases[] = {
    {"ecfpos4000",
     "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM2:9600,E,8,1\r\nVerificaDSR=0\r\n"
     "ImprimirEAN=1\r\nLinhasEntreCupons=5\r\n",
     "Configuração  Impressora Fiscal PoS-4000 ECF-IF v1.00 (NOVA)",
     27,
     {{510, K::kStatic, "COM2:9600,E,8,1"},
      {500, K::kGroupBox, " Paridade "},
      {502, K::kRadioButton, "Í&mpar"},
      {109, K::kButton, "&Procurar Impressora..."},
      {105, K::kCheckBox, "&Aguarda Execução da Fila"},
      {108, K::kCheckBox, "Pré &Imprime o Clichê"},
      {116, K::kEdit, "0"},
      {103, K::kEdit, "5"},
      {106, K::kButton, "&Informações..."},
      {1, K::kDefaultButton, "OK"},
      {2, K::kButton, "Cancelar"},
      {901, K::kButton, "&Sobre..."}},
     {503, 108, 114, 115},
     {501, 502, 111, 110, 102, 105},
     {{101, 8, "COM2", kPorts}},
     {102}},
    {"flatfiles",
     "[DadosDoTerminal]\r\nSemCodigoInterno=1\r\nUsarTPA=1\r\n",
     "Dados do Terminal",
     4,
     {{101, K::kCheckBox, "&Não Utilizar Código Interno"},
      {102, K::kCheckBox, "&Verificar Carga No Arquivo de PLU"},
      {104, K::kCheckBox, "Usar &TPA Estendida"},
      {1, K::kDefaultButton, "Ok"}},
     {101, 104},
     {102},
     {},
     {},
     {2}},
    {"oplogstd",
     "[LogTerminal01]\r\nCriptografar=1\r\n",
     "Gravação de Log Padrão Korvanix",
     7,
     {{-1, K::kStatic, "Controlador de Gravação de Log de Operações do Terminal de Venda."},
      {-1, K::kStatic, "Formato Padrão Korvanix"},
      {-1, K::kStatic, "Versão 1.12D"},
      {101, K::kCheckBox, "&Gravar Código Interno nos Registros de Venda"},
      {102, K::kCheckBox, "Gerar &Log Criptografado"},
      {103, K::kCheckBox, "Efetuar &Espelhamento de LOG"},
      {1, K::kDefaultButton, "Ok"}},
     {102},
     {101, 103},
     {},
     {},
     {2}},
    {"oploggen",
     "[LogTerminal]\r\nSemAuditoria=1\r\nUsaContador=1\r\n",
     "Gravação de Log Formato Genérico",
     8,
     {{-1, K::kStatic, "Formato de Gravação Genérico"},
      {-1, K::kStatic, "Versão 1.03"},
      {101, K::kCheckBox, " &NÃO Gerar Registros de Auditoria"},
      {102, K::kCheckBox, " &Usar Código Interno nas Vendas"},
      {103, K::kCheckBox, " &Incluir Contador de Registros"},
      {1, K::kDefaultButton, "Ok"},
      {2, K::kButton, "Cancelar"}},
     {101, 103},
     {102}},
    {"oplogbo",
     "[LogTerminalKXLOJA]\r\nEspelhar=1\r\n",
     "Gravação de Log Formato Retaguarda de Loja",
     7,
     {{-1, K::kStatic, "Formato Retaguarda de Loja"},
      {-1, K::kStatic, "Versão 1.05"},
      {102, K::kCheckBox, "&Gravar Código de Barras nos Itens"},
      {103, K::kCheckBox, "&Efetuar Espelhamento de LOG"},
      {1, K::kDefaultButton, "Ok"},
      {2, K::kButton, "Cancelar"}},
     {103},
     {102}},
    {"scalefz",
     "[FilizolaCaixa]\r\nPortaDeComunicacao=COM3:4800,N,8,1\r\nModelo=2\r\n",
     "Balança Filizola",
     11,
     {{201, K::kStatic, "&Porta:"},
      {202, K::kStatic, "&Velocidade:"},
      {203, K::kGroupBox, " Modelo "},
      {110, K::kRadioButton, "BP-&15"},
      {111, K::kRadioButton, "&MF-30"},
      {112, K::kRadioButton, "Linha &CS"},
      {120, K::kButton, "P&rocurar"},
      {1, K::kDefaultButton, "OK"},
      {2, K::kButton, "Cancelar"}},
     {111},
     {110, 112},
     {{101, 8, "COM3", kPorts},
      {102, 7, "4800", {"300", "600", "1200", "2400", "4800", "9600", "19200"}}}},
    {"scaleudc",
     "[UranoCaixa]\r\nPortaDeComunicacao=COM2:2400,N,8,1\r\nVersao30000=1\r\n",
     "Balança Urano",
     7,
     {{201, K::kStatic, "&Porta:"},
      {130, K::kCheckBox, "UDC &30000"},
      {1, K::kDefaultButton, "OK"},
      {2, K::kButton, "Cancelar"}},
     {130},
     {},
     {{101, 8, "COM2"}, {102, 5, "2400", {"1200", "2400", "4800", "9600", "19200"}}}},
    {"scale9094",
     "[ToledoCaixa]\r\nPortaDeComunicacao=COM4:9600,E,7,2\r\nUsaSTX=1\r\n",
     "Balança Toledo",
     15,
     {{203, K::kStatic, "P&aridade:"},
      {205, K::kStatic, "Parada:"},
      {140, K::kCheckBox, "&Ignorar caracteres de controle"},
      {141, K::kCheckBox, "Protocolo &STX PPPPP ETX"},
      {150, K::kButton, "P&adrão"},
      {1, K::kDefaultButton, "OK"},
      {2, K::kButton, "Cancelar"}},
     {141},
     {140},
     {{101, 8, "COM4"},
      {102, 7, "9600"},
      {103, 3, "Par", kParities},
      {104, 2, "7", {"7", "8"}},
      {105, 2, "2", {"1", "2"}}}},
    {"cmc7",
     "[CMC7]\r\nPortaDeComunicacao=COM5:1200,O,7,1\r\nProtocolo=1\r\n",
     "Leitora CMC-7",
     16,
     {{160, K::kRadioButton, "Texto terminado por CR/&LF"},
      {161, K::kRadioButton, "&STX-Dados-ETX-LRC"},
      {206, K::kGroupBox, " Protocolo "},
      {190, K::kButton, "&Sobre..."},
      {1, K::kDefaultButton, "OK"},
      {2, K::kButton, "Cancelar"}},
     {160},
     {161},
     {{101, 8, "COM5"}, {102, 7, "1200"}, {103, 3, "Ímpar"}, {104, 2, "7"}, {105, 2, "1"}}},
    {"laser",
     "[LeitoraLaser]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\nSoNumero=0\r\n",
     "Leitora de Código de Barras",
     15,
     {{170, K::kCheckBox, "Ler somente valores &numéricos"},
      {171, K::kStatic, "A leitora deve terminar cada código com CR (código 13)."},
      {190, K::kButton, "&Sobre..."},
      {1, K::kDefaultButton, "OK"},
      {2, K::kButton, "Cancelar"}},
     {},
     {170},
     {{101, 8, "COM1"}, {102, 7, "19200"}, {103, 3, "Nenhuma"}, {104, 2, "8"}}},
};

INSTANTIATE_TEST_SUITE_P(StagedModules, ConfigDialogTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                           return std::string(info.param.module);
                         });

}  // namespace
