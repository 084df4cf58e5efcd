// The configuration dialog, its printer search and information list and its
// receipts dialog under DialogScript, against the simulated printer.
#include <string>
#include <vector>

#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "mp20_fixture.h"

namespace mp20drv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

class DialogsTest : public Mp20Test {
 protected:
  std::string ini() const { return checkout->readFile("korvanix.ini"); }
  bool boxShown(const std::string& text, const std::string& caption) const {
    for (const auto& b : script.messageBoxes()) {
      if (b.text.find(text) != std::string::npos && b.caption == caption) return true;
    }
    return false;
  }
  std::string boxes() const {
    std::string all;
    for (const auto& b : script.messageBoxes()) all += b.caption + ": " + b.text + "|";
    return all;
  }
  // The lines of dialog 5 opened from button 106, joined with "|".
  std::string information() {
    std::string all;
    script.on(5, [&all](ScriptedDialog& d) {
      EXPECT_EQ(d.title(), "Informações da Bematech MP-20 FI II");
      for (const auto& l : d.items(106)) all += l + "|";
      d.click(2);
    });
    script.on(1, [](ScriptedDialog& d) {
      d.click(106);
      d.click(kIdCancel);
    });
    host->configure();
    return all;
  }
  DialogScript script;
};

// The search tries every port on the settings in memory: the saved port
// (COM3) is not read back before each try, so the printer on COM1 is found
// and shown in the combo box; the profile is written only by OK.
TEST_F(DialogsTest, SearchFindsThePrinterAwayFromTheSavedPort) {
  checkout->writeFile("korvanix.ini",
                      "[BematechFiscal]\r\nPortaDeComunicacao=COM3:19200,N,8,1\r\n");
  ASSERT_EQ(host->load(), 1);  // settings are read at loading only
  std::string shown;
  script.on(1, [&shown](ScriptedDialog& d) {
    d.click(109);
    shown = d.text(101);
    d.click(kIdCancel);
  });
  EXPECT_EQ(host->configure(), 0);
  EXPECT_TRUE(boxShown("Impressora Encontrada na COM1: !", "Atenção")) << boxes();
  EXPECT_EQ(shown, "COM1");
  EXPECT_NE(ini().find("PortaDeComunicacao=COM3:19200,N,8,1"), std::string::npos) << ini();
}

// Found, the port is kept for OK to store; not found, the saved one stays.
TEST_F(DialogsTest, SearchThenOk) {
  struct Case {
    std::uint32_t openError;
    const char* box;
    const char* stored;
  } cases[] = {
      {0, "Impressora Encontrada na COM1: !", "PortaDeComunicacao=COM1:9600,N,8,1"},
      {2, "Impressora Não Encontrada. Verifique se o Equipamento EstaLigado e Conectado",
       "PortaDeComunicacao=COM3:9600,N,8,1"},
  };
  for (const Case& c : cases) {
    checkout->writeFile("korvanix.ini",
                        "[BematechFiscal]\r\nPortaDeComunicacao=COM3:19200,N,8,1\r\n");
    ASSERT_EQ(host->load(), 1);  // settings are read at loading only
    com1.setOpenError(c.openError);
    script.on(1, [](ScriptedDialog& d) {
      d.click(109);
      d.click(kIdOk);
    });
    EXPECT_EQ(host->configure(), 1);
    EXPECT_TRUE(boxShown(c.box, "Atenção")) << c.box;
    EXPECT_NE(ini().find(c.stored), std::string::npos) << ini();
  }
}

TEST_F(DialogsTest, InformationListsThePrinter) {
  const std::string all = information();
  for (const char* text :
       {"Versão:\t0100", "ST 1:\t0x00", "ST 2:\t0x00", "Flags Fiscais:\t0x00",
        "Intervenção:\t0x00 Desativada", "Data Atual:\t17/12/2026", "Caixa Aberto:\tNão",
        "Alíquotas:", "T01\t18.00%", "T03\t7.00%", "T04\t0.00%", "T15\t0.00%"}) {
    EXPECT_NE(all.find(text), std::string::npos) << text << " in " << all;
  }
  EXPECT_EQ(all.find("T16"), std::string::npos);
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(DialogsTest, InformationWithoutThePrinter) {
  com1.setOpenError(2);
  script.on(1, [](ScriptedDialog& d) {
    d.click(106);
    d.click(kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  EXPECT_TRUE(boxShown("Erro de Comunicação com o Dispositivo", "Erro"));
  EXPECT_TRUE(script.showings(5).empty());
}

TEST_F(DialogsTest, OkStoresThePortAt9600AndTheReceipts) {
  checkout->writeFile("korvanix.ini",
                      "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\n");
  ASSERT_EQ(host->load(), 1);  // settings are read at loading only
  script.on(11, [](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Comprovantes Não Fiscais");
    d.click(103);
    d.type(203, "07");
    d.click(kIdOk);
  });
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Configuração da Impressora Fiscal Bematech MP-20/40 FI II");
    EXPECT_TRUE(d.checked(105));
    d.chooseText(101, "COM2");
    d.click(110);
    d.click(102);
    d.click(kIdOk);
  });
  ASSERT_EQ(host->configure(), 1);
  EXPECT_NE(ini().find("PortaDeComunicacao=COM2:9600,N,8,1"), std::string::npos) << ini();
  EXPECT_NE(ini().find("Gaveta=1"), std::string::npos) << ini();
  EXPECT_NE(ini().find("TipoVinculado=2"), std::string::npos) << ini();
  EXPECT_NE(ini().find("TituloVinculado=7"), std::string::npos) << ini();
}

// Dialog 1 starts from the settings held since loading: a payment name the
// host gave and that is not yet written survives the dialog, OK writes it
// and the next day opening programs it.
TEST_F(DialogsTest, OkKeepsThePaymentNamesTheHostGave) {
  ASSERT_EQ(abre(), 0) << errorText();
  const FISCAL_NOMEPAGAMENTO name{2, 0, "ticket"};
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&name)), 1);
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(110));
    d.click(kIdOk);
  });
  ASSERT_EQ(host->configure(), 1);
  EXPECT_NE(ini().find("Mod 00=CARTAO"), std::string::npos) << ini();
  EXPECT_NE(ini().find("Mod 01=TICKET"), std::string::npos) << ini();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  const auto names = requestsOf(73);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], std::string("CARTAO          TICKET          Mod 03          ") +
                          "Mod 04          COMPROVANTE     ");
}

// The list runs this driver's day check: a day the printer reduced since
// it was opened shows closed, and the day state says so.
class InformationDayTest : public DialogsTest {
 protected:
  std::string devstatIni() const override {
    return "[BematechFiscal]\r\nNOrdemInicial=90\r\nGTInicial=9000.00\r\n"
           "DataAbertura=16122026\r\nAberto=1\r\n";
  }
};

// Opened today, after the printer's last reduction.
class InformationOpenDayTest : public DialogsTest {
 protected:
  std::string devstatIni() const override {
    return "[BematechFiscal]\r\nNOrdemInicial=90\r\nGTInicial=9000.00\r\n"
           "DataAbertura=17122026\r\nAberto=1\r\n";
  }
};

TEST_F(InformationDayTest, ListRunsTheDayCheck) {
  simulator.reduceElsewhere();
  const std::string all = information();
  EXPECT_NE(all.find("Caixa Aberto:\tNão"), std::string::npos) << all;
  EXPECT_NE(all.find("Redução Já Efetuada"), std::string::npos) << all;
  EXPECT_NE(devstat().find("Aberto=0"), std::string::npos) << devstat();
}

TEST_F(InformationOpenDayTest, OpenDayAndCoupon) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  const std::string all = information();
  for (const char* text :
       {"Caixa Aberto:\tSIM", "ST 1:\t0x02", "\tCupom Aberto|", "Flags Fiscais:\t0x01"}) {
    EXPECT_NE(all.find(text), std::string::npos) << text << " in " << all;
  }
}

}  // namespace
}  // namespace mp20drv
