// The configuration entry (DM_CONFIGURE and DrvFISCAL_Configura) and the
// configuration dialog, driven as an operator would drive it.
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "kx/fiscal/events.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/posix_only.h"

namespace fiscal_driver_test {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::FakeSerialPort;
using kx::testing::ScriptedDialog;

class Configure : public DriverTest {
 protected:
  DialogScript script;
};

void cancel(ScriptedDialog& d) { d.click(kIdCancel); }

TEST_F(Configure, WithThePortClosedShowsTheDialogAndOpensNothing) {
  script.on(ft::kDialogConfig, cancel);
  EXPECT_EQ(host->configure(), 0);
  EXPECT_EQ(com1.openCount(), 0u);
  EXPECT_EQ(query(ft::kPortOpen), 0);
  ASSERT_EQ(script.dialogs().size(), 1u);
  EXPECT_EQ(script.dialogs()[0].title, "Configuração Impressora Fiscal de Teste");
}

TEST_F(Configure, ConfirmedAnswersOneAndTheClassMessageIsTheSameEntry) {
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) { d.click(kIdOk); });
  EXPECT_EQ(host->configure(), 1);
  script.on(ft::kDialogConfig, cancel);
  EXPECT_EQ(send(DrvFISCAL_Configura, 0x12345678), 0);
  EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Configure, AnOpenPortIsClosedForTheDialogAndOpenAgainAfterACancel) {
  ASSERT_EQ(abre(), 0);
  script.on(ft::kDialogConfig, [this](ScriptedDialog& d) {
    EXPECT_FALSE(com1.isOpen()) << "closed while the dialog is up";
    d.click(kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(query(ft::kOpenCount), 1);
  EXPECT_EQ(query(ft::kReopenings), 1);
}

// The port held by two openings used to be only counted down for the dialog:
// it stayed open under the dialog.
TEST_F(Configure, APortOpenedTwiceIsReallyClosedAndItsCountComesBack) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  script.on(ft::kDialogConfig, [this](ScriptedDialog& d) {
    EXPECT_FALSE(com1.isOpen());
    d.click(kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(query(ft::kOpenCount), 2);
  send(DrvFISCAL_Fecha);
  EXPECT_TRUE(com1.isOpen()) << "one opening still holds it";
  send(DrvFISCAL_Fecha);
  EXPECT_FALSE(com1.isOpen());
}

// A port chosen in the dialog used to be ignored while the old one was held
// by more than one opening.
TEST_F(Configure, ANewlyChosenPortTakesEffectAtOnce) {
  FakeSerialPort com3(3);
  com3.setModemStatus(kx::platform::kModemDsr);
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    d.chooseText(101, "COM3");
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  EXPECT_TRUE(com3.isOpen());
  EXPECT_FALSE(com1.isOpen());
  EXPECT_EQ(query(ft::kOpenCount), 2);
  EXPECT_EQ(text(ft::kPortSettings), "COM3:9600,N,8,1");
  EXPECT_NE(checkout->readFile("korvanix.ini").find("PortaDeComunicacao=COM3:9600,N,8,1"),
            std::string::npos);
  send(DrvFISCAL_Fecha);
  send(DrvFISCAL_Fecha);
  EXPECT_FALSE(com3.isOpen());
}

// The search used to "find" the port in use without asking the printer.
TEST_F(Configure, TheSearchAsksEveryPortAndFindsThePrinterWhereItIsNow) {
  FakeSerialPort com2(2);
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  com1.setModemStatus(0);  // the printer was moved to COM2
  com2.setModemStatus(kx::platform::kModemDsr);
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    d.click(109);
    EXPECT_EQ(d.text(101), "COM2") << "the combo shows the port found";
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].caption, "Encontrou");
  EXPECT_EQ(script.messageBoxes()[0].text, "Impressora Encontrada: COM2:9600,N,8,1");
  EXPECT_TRUE(com2.isOpen());
  EXPECT_EQ(query(ft::kOpenCount), 2);
}

TEST_F(Configure, ASearchThatFindsNothingRestoresThePortAndSaysSo) {
  com1.setModemStatus(0);
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    d.click(109);
    EXPECT_EQ(d.text(101), "COM1");
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  EXPECT_EQ(text(ft::kPortSettings), "COM1:9600,N,8,1");
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  const auto& box = script.messageBoxes()[0];
  EXPECT_EQ(box.caption, ft::kCaption);
  EXPECT_EQ(box.flags, kx::platform::kMbOk | kx::platform::kMbIconWarning);
  EXPECT_EQ(box.text.rfind("Retorno -401\r\n(\"Porta de Comunicação da Impressora Não Encontrada. "
                           "Verifique se Impressora Instalada e Ligada !\")\r\n",
                           0),
            0u)
      << box.text;
}

// A stored port of two digits used to have only its first digit replaced:
// the search tried COM10, COM20 ... and never the ports 1 to 8.
TEST_F(Configure, TheSearchFromATwoDigitPortTriesThePortsOneToEight) {
  checkout->writeFile("korvanix.ini", "[FiscalTeste]\r\nPortaDeComunicacao=COM10:9600,N,8,1\r\n");
  FakeSerialPort com2(2);
  com1.setModemStatus(0);
  com2.setModemStatus(kx::platform::kModemDsr);
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    d.click(109);
    EXPECT_EQ(d.text(101), "COM2");
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, "Impressora Encontrada: COM2:9600,N,8,1");
  EXPECT_EQ(text(ft::kPortSettings), "COM2:9600,N,8,1");
}

std::vector<std::int32_t> eventTypes;
void KX_STDCALL keepEvent(const FISCAL_EVENTO* event) { eventTypes.push_back(event->Tipo); }

// The reopening after the dialog used to run the host's opening, which
// removed the event callback and reset the operator and the option.
TEST_F(Configure, TheReopeningKeepsWhatTheHostSet) {
  eventTypes.clear();
  ASSERT_EQ(abre(), 0);
  send(DrvFISCAL_Operador, param("42"), param("Maria"));
  std::int32_t off = 0;
  send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off));
  send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, param(reinterpret_cast<void*>(keepEvent)));
  script.on(ft::kDialogConfig, cancel);
  EXPECT_EQ(host->configure(), 0);
  EXPECT_EQ(query(ft::kEventsInstalled), 1);
  EXPECT_EQ(text(ft::kOperatorCode), "42");
  EXPECT_EQ(text(ft::kOperatorName), "Maria");
  EXPECT_EQ(query(ft::kIdentification), 0);
  EXPECT_EQ(send(ft::kEvent, 7), 0);
  EXPECT_EQ(eventTypes, (std::vector<std::int32_t>{2, 7}));
}

// The answer is the dialog's, whatever the reopening did; a reopening that
// failed leaves the port closed with no openings, for the next DrvFISCAL_Abre.
TEST_F(Configure, AFailedReopeningLeavesThePortClosedForTheNextOpening) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  script.on(ft::kDialogConfig, [this](ScriptedDialog& d) {
    com1.setModemStatus(0);  // the printer was switched off meanwhile
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  EXPECT_FALSE(com1.isOpen());
  EXPECT_EQ(query(ft::kOpenCount), 0);
  EXPECT_EQ(errorText(), "Dispositivo Não Está Pronto !");
  com1.setModemStatus(kx::platform::kModemDsr);
  EXPECT_EQ(abre(), 0) << "the next opening opens the port for real";
  EXPECT_TRUE(com1.isOpen());
}

TEST_F(Configure, OkStoresTheControlsAndCancelDiscardsThem) {
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    EXPECT_FALSE(d.checked(ft::kCtlDrawer));
    d.click(ft::kCtlDrawer);
    d.click(ft::kCtlTrace);
    d.chooseText(101, "COM5");
    d.click(kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  EXPECT_EQ(text(ft::kPortSettings), "COM1:9600,N,8,1");
  EXPECT_EQ(checkout->readFile("korvanix.ini").find("Gaveta"), std::string::npos);

  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    EXPECT_FALSE(d.checked(ft::kCtlDrawer)) << "the cancelled edit is gone";
    d.click(ft::kCtlDrawer);
    d.click(ft::kCtlTrace);
    d.chooseText(101, "COM5");
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  EXPECT_NE(ini.find("PortaDeComunicacao=COM5:9600,N,8,1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Gaveta=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("GerarTrace=1"), std::string::npos) << ini;
}

TEST_F(Configure, TheDialogShowsWhatIsStoredNow) {
  checkout->writeFile("korvanix.ini",
                      "[FiscalTeste]\r\nPortaDeComunicacao=COM6:9600,N,8,1\r\nGaveta=1\r\n");
  script.on(ft::kDialogConfig, cancel);
  host->configure();
  const auto& shown = script.dialogs().at(0);
  EXPECT_EQ(shown.initial(101)->selection, 5);
  EXPECT_TRUE(shown.initial(ft::kCtlDrawer)->checked);
}

TEST_F(Configure, TheAboutBoxOpensFromTheDialogAndReturnsToIt) {
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    d.click(901);
    d.click(kIdCancel);
  });
  script.on(ft::kDialogAbout, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(100), "Device Driver para Impressora Fiscal de Teste");
    d.click(1);
  });
  EXPECT_EQ(host->configure(), 0);
  ASSERT_EQ(script.showings(ft::kDialogAbout).size(), 1u);
  EXPECT_EQ(script.showings(ft::kDialogAbout)[0]->result, 1);
}

TEST_F(Configure, TheInformationButtonOpensThePrinterForItsDialogOnly) {
  script.on(ft::kDialogConfig, [this](ScriptedDialog& d) {
    d.click(ft::kCtlInfoButton);
    EXPECT_FALSE(com1.isOpen()) << "closed again after the information";
    d.click(kIdCancel);
  });
  script.on(ft::kDialogInfo, [this](ScriptedDialog& d) {
    EXPECT_TRUE(com1.isOpen());
    ASSERT_EQ(d.items(ft::kCtlInfoList).size(), 2u);
    EXPECT_EQ(d.items(ft::kCtlInfoList)[0], std::string(23, ' ') + "Modelo:\t" + ft::kModel);
    d.click(2);
  });
  EXPECT_EQ(host->configure(), 0);
}

TEST_F(Configure, AButtonWhosePrinterFailsShowsTheResultBoxAndTheDialogStays) {
  com1.setModemStatus(0);
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    d.click(ft::kCtlInfoButton);
    EXPECT_FALSE(d.ended());
    d.click(kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  EXPECT_TRUE(script.showings(ft::kDialogInfo).empty());
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text,
            "Retorno -4\r\n(Dispositivo Não Está Pronto !)\r\nDispositivo Não Está Pronto !");
}

TEST_F(Configure, TheReceiptsDialogIsStoredWithTheOtherSettingsOnOk) {
  script.on(ft::kDialogConfig, [](ScriptedDialog& d) {
    d.click(ft::kCtlReceiptsButton);
    d.click(kIdOk);
  });
  script.on(ft::kDialogReceipts, [](ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(102));
    EXPECT_EQ(d.text(203), "40");
    d.click(103);
    d.type(203, "45");
    d.type(205, "99");  // outside 60..79: the old one stays
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  EXPECT_NE(ini.find("TipoVinculado=2"), std::string::npos) << ini;
  EXPECT_NE(ini.find("TituloVinculado=45"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ModalidadeVinculado=60"), std::string::npos) << ini;
}

// No display: the dialog answers Cancel, the port comes back, and the trace
// log says why nothing was shown.
class ConfigureHeadless : public DriverTest {};

TEST_F(ConfigureHeadless, AnswersCancelAndTracesIt) {
  KX_SKIP_ON_WINDOWS("no headless backend there: Windows shows the dialog itself");
  checkout->writeFile("korvanix.ini", "[FiscalTeste]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n");
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(host->configure(), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(query(ft::kOpenCount), 1);
  const auto log = kx::testing::decodeLog(checkout->readFile("logerros/trace.017"));
  ASSERT_TRUE(log.ok()) << log.error;
  bool traced = false;
  for (const std::string& line : log.lines) {
    if (line.find("sem tela") != std::string::npos && line.find("TST") != std::string::npos) {
      traced = true;
    }
  }
  EXPECT_TRUE(traced) << ::testing::PrintToString(log.lines);
}

}  // namespace
}  // namespace fiscal_driver_test
