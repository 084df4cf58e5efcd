// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "elgin_fixture.h"
#include "kx/platform/dialog.h"
#include "kx/testing/config_dialog_test.h"
#include "kx/testing/dialog_script.h"

namespace elgindrv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::ScriptedDialog;

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The value of `key` in the profile text, without the line's trailing
// blanks.
std::string valueOf(const std::string& ini, const std::string& key) {
  const std::size_t at = ini.find("\n" + key + "=");
  if (at == std::string::npos) return "(none)";
  const std::size_t start = at + key.size() + 2;
  std::string value = ini.substr(start, ini.find('\n', start) - start);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
  return value;
}

std::string paymentMethodsPaid(const sim::Simulator& s) {
  std::string methods;
  for (const sim::Request& r : s.requests()) {
    if (r.name != "PagaCupom" || r.repeat) continue;
    const std::size_t at = r.params.find("CodMeioPagamento=");
    if (at == std::string::npos) continue;
    methods += r.params.substr(at + 17, r.params.find(' ', at) - at - 17) + ";";
  }
  return methods;
}

class DialogsTest : public kx::testing::ConfigDialogTest<ElginTest> {
 protected:
  explicit DialogsTest(unsigned printerCom = 1) : ConfigDialogTest(printerOptions(), printerCom) {}
  static sim::Options printerOptions() {
    sim::Options o;
    o.methods = {{0, {"Dinheiro", true}},
                 {1, {"Cartao", true}},
                 {3, {"Ticket", false}},
                 {4, {"Cheque", false}}};
    return o;
  }
  // One coupon of one item of 10.00 paid with these host payments.
  void payCoupon(const std::vector<HostPayment>& payments) {
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.0, '1')), 0) << errorText();
    HostSale sale(10.0, 0, payments);
    ASSERT_EQ(close(sale), 0) << errorText();
  }
};

// The configuration dialog and its about box, by model: Ok rebuilds the
// port settings with the model's speed and parity.
struct ModelDialogCase {
  const char* description;
  const char* title;
  const char* aboutName;
  const char* portSettings;
};

class ModelDialogTest : public DialogsTest, public ::testing::WithParamInterface<ModelDialogCase> {
 protected:
  std::string description() const override { return GetParam().description; }
};

TEST_P(ModelDialogTest, OkStoresEveryControlAndTheModelsLine) {
  script.on(7, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(101), GetParam().aboutName);
    d.click(kIdOk);
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(), GetParam().title);
              EXPECT_EQ(d.text(101), "COM1");
              EXPECT_TRUE(d.checked(110));   // Gaveta=1 in the fixture
              EXPECT_TRUE(d.checked(102));   // Cheque defaults on
              EXPECT_FALSE(d.checked(401));  // no trace
              EXPECT_EQ(d.text(111), "30");
              EXPECT_EQ(d.text(212), "240");
              EXPECT_FALSE(d.visible(115));
              EXPECT_FALSE(d.visible(206));
              d.click(901);
              d.chooseText(101, "COM3");
              for (int box : {110, 112, 107, 114, 102, 401, 103}) d.click(box);
              d.type(111, "12");
              d.type(212, "0");
              d.click(kIdOk);
            }),
            1);
  const std::string s = ini();
  EXPECT_TRUE(holds(s, std::string("PortaDeComunicacao=") + GetParam().portSettings)) << s;
  for (const char* key :
       {"Gaveta=0", "Invertida=1", "VendeEAN=1", "SemDesconto=1", "Cheque=0", "GerarTrace=1",
        "CortarPapel=1", "TimeOutRX=12000", "LinhasEntreCupons=0"}) {
    EXPECT_TRUE(holds(s, key)) << key << "\n" << s;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, ModelDialogTest,
    ::testing::Values(
        ModelDialogCase{"", "Configuração da Impressora Fiscal Urano Logger II",
                        "Device Driver Impressora Fiscal Logger II", "COM3:115200,E,8,1"},
        ModelDialogCase{"ELGIN TERMOPRINTER TPF2001", "Configuração TERMOPRINTER TPF2001",
                        "Device Driver da impressora TERMOPRINTER TPF2001", "COM3:9600,N,8,1"},
        ModelDialogCase{"IMPRESSORA FISCAL ELGIN MFD", "Configuração ELGIN MFD FIT",
                        "Device Driver da impressora ELGIN MFD FIT", "COM3:115200,E,8,1"},
        ModelDialogCase{"Dataregis MFD Quick", "Configuração DATAREGIS MFD Quick",
                        "Device Driver da impressora DATAREGIS MFD Quick", "COM3:115200,E,8,1"}));

TEST_F(DialogsTest, ATimeOutOfZeroLeavesTheKeyAlone) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.type(111, "0");
              d.click(kIdOk);
            }),
            1);
  EXPECT_TRUE(holds(ini(), "TimeOutRX=30000")) << ini();
}

// Cancel throws away the edits of both dialogs: nothing is written and the
// next coupon pays as before.
TEST_F(DialogsTest, CancelKeepsTheSettingsAndTheMapping) {
  script.on(12, [](ScriptedDialog& d) {
    d.click(1119);
    d.type(101, "2");
    d.type(103, "7");
    d.click(kIdOk);
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(112);
              d.click(113);
              d.click(kIdCancel);
            }),
            0);
  EXPECT_FALSE(holds(ini(), "Invertida=1"));
  EXPECT_FALSE(holds(ini(), "BMapeiaModalidade"));
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  payCoupon({{2, 0, "Cartao", 10.0}});
  EXPECT_EQ(paymentMethodsPaid(simulator), "1;");  // unmapped: modality - 1
}

// Dialog 12: the rows come from the profile, 1119 enables the edits, Ok
// keeps 30 rows (those without edits read 0) and dialog 1's Ok writes them;
// the coupon then pays on the mapped methods.
class MappingDialogTest : public DialogsTest {
 protected:
  std::string moreSettings() const override {
    std::string rows = "BMapeamento=770";
    std::string methods = "BMapeamentoLogger=9";
    for (int r = 1; r < 30; ++r) {
      rows += r == 29 ? " 1280" : " 0";
      methods += r == 29 ? " 4" : " 0";
    }
    return "Gaveta=1\r\n" + rows + "\r\n" + methods + "\r\n";
  }
};

TEST_F(MappingDialogTest, OkStoresTheRowsAndTheCouponPaysOnThem) {
  script.on(12, [](ScriptedDialog& d) {
    EXPECT_FALSE(d.checked(1119));
    EXPECT_EQ(d.text(101), "3");
    EXPECT_EQ(d.text(102), "2");
    EXPECT_EQ(d.text(103), "9");
    EXPECT_FALSE(d.enabled(101));
    EXPECT_FALSE(d.enabled(181));
    d.click(1119);
    EXPECT_TRUE(d.enabled(101));
    EXPECT_TRUE(d.enabled(181));
    d.type(101, "2");  // modality 2, any subtype -> method 1
    d.type(102, "0");
    d.type(103, "1");
    d.type(104, "2");  // modality 2, subtype 5 -> method 3
    d.type(105, "5");
    d.type(106, "3");
    d.type(179, "4");  // the last row with edits
    d.type(180, "1");
    d.type(181, "6");
    d.click(kIdOk);
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(113);
              d.click(kIdOk);
            }),
            1);
  const std::string s = ini();
  EXPECT_TRUE(holds(s, "BMapeiaModalidade=1")) << s;
  std::string rows = "512 517";
  std::string methods = "1 3";
  for (int r = 2; r < 30; ++r) {
    rows += r == 26 ? " 1025" : " 0";  // row 30 had no edit: 0
    methods += r == 26 ? " 6" : " 0";
  }
  EXPECT_EQ(valueOf(s, "BMapeamento"), rows);
  EXPECT_EQ(valueOf(s, "BMapeamentoLogger"), methods);

  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  payCoupon({{2, 5, "Cartao", 4.0}, {2, 7, "Cartao", 3.0}, {3, 0, "Cheque", 3.0}});
  // 2/5 its own row; 2/7 the modality's first row; 3 no row: modality + 1.
  EXPECT_EQ(paymentMethodsPaid(simulator), "3;1;4;");
}

// A subtype too big for its byte would spill into the modality and map a
// payment of another modality; it is cut to the byte instead.
TEST_F(MappingDialogTest, ASubtypeBeyondItsByteStaysInIt) {
  script.on(12, [](ScriptedDialog& d) {
    d.click(1119);
    d.type(101, "2");
    d.type(102, "300");
    d.type(103, "5");
    d.click(kIdOk);
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(113);
              d.click(kIdOk);
            }),
            1);
  EXPECT_TRUE(holds(ini(), "BMapeamento=767 0")) << ini();
}

TEST_F(MappingDialogTest, CancelOfTheMappingKeepsTheRows) {
  script.on(12, [](ScriptedDialog& d) {
    d.click(1119);
    d.type(101, "5");
    d.click(kIdCancel);
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(113);
              d.click(kIdOk);
            }),
            1);
  ASSERT_EQ(script.showings(12).size(), 1u);
  EXPECT_EQ(script.showings(12)[0]->result, 0);
  EXPECT_TRUE(holds(ini(), "BMapeiaModalidade=0")) << ini();
  EXPECT_TRUE(holds(ini(), "BMapeamento=770 0")) << ini();
}

// The search of dialog 4 with the printer on COM3: each port is named as it
// is tried, the first that answers is kept and given back.
class SearchTest : public DialogsTest {
 protected:
  SearchTest() : DialogsTest(3) {}
  std::vector<std::string> statusLines() const {
    std::vector<std::string> lines;
    for (const auto* shown : script.showings(4)) {
      for (const auto& t : shown->texts) {
        if (t.control == 101) lines.push_back(t.text);
      }
    }
    return lines;
  }
};

TEST_F(SearchTest, FindsThePrinterOnCom3AndOkKeepsIt) {
  script.onModeless(4, [](ScriptedDialog& d, int pump) {
    if (pump == 1) {
      EXPECT_EQ(d.title(), "Procurando ECF.");
    }
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(109);
              EXPECT_EQ(d.text(101), "COM3");
              d.click(kIdOk);
            }),
            1);
  EXPECT_EQ(statusLines(), (std::vector<std::string>{"Verificando: COM1:115200,E,8,1",
                                                     "Verificando: COM2:115200,E,8,1",
                                                     "Verificando: COM3:115200,E,8,1"}));
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, "ECF encontrada em COM3");
  EXPECT_EQ(script.messageBoxes()[0].caption, "Mensagem");
  EXPECT_FALSE(com1.isOpen());
  EXPECT_TRUE(holds(ini(), "PortaDeComunicacao=COM3:115200,E,8,1")) << ini();
  ASSERT_EQ(abre(), 0);
  EXPECT_TRUE(com1.isOpen());
}

TEST_F(SearchTest, CancelStopsTheSearchAndKeepsThePort) {
  script.onModeless(4, [](ScriptedDialog& d, int pump) {
    if (pump == 2) {
      d.click(kIdCancel);
    }
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(109);
              EXPECT_EQ(d.text(101), "COM1");
              d.click(kIdOk);
            }),
            1);
  EXPECT_EQ(statusLines().size(), 2u);
  EXPECT_TRUE(simulator.requests().empty());
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_TRUE(holds(script.messageBoxes()[0].text, "ECF não encotrado!"));
  EXPECT_TRUE(holds(ini(), "PortaDeComunicacao=COM1:115200,E,8,1")) << ini();
}

// No printer on COM1 to COM7: the former settings come back with the
// warning.
class SearchNothingTest : public DialogsTest {
 protected:
  SearchNothingTest() : DialogsTest(8) {}
};

TEST_F(SearchNothingTest, NoPrinterRestoresTheSettingsWithTheWarning) {
  script.onModeless(4, [](ScriptedDialog&, int) {});
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.chooseText(101, "COM2");
              d.click(109);
              EXPECT_EQ(d.text(101), "COM2");
              d.click(kIdOk);
            }),
            1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  const auto& box = script.messageBoxes()[0];
  EXPECT_EQ(box.text,
            "ECF não encotrado! Certifique-se que a impressora está ligada e devidamente "
            "conectada!");
  EXPECT_EQ(box.caption, "Mensagem");
  EXPECT_EQ(box.flags & 0xF0u, static_cast<std::uint32_t>(kx::platform::kMbIconWarning));
  EXPECT_TRUE(holds(ini(), "PortaDeComunicacao=COM2:115200,E,8,1")) << ini();
}

// The configuration entry mid-coupon closes the port for the dialog and
// opens it again for the host, which sells on and closes the coupon.
TEST_F(DialogsTest, ConfiguringMidCouponKeepsTheCouponGoing) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 6.0, '1')), 0);
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  ASSERT_EQ(sell(HostItem("FEIJAO", "2", 1, 4.0, '1')), 0) << errorText();
  HostSale sale(10.0, 0, {{0, 0, "Dinheiro", 10.0}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(journalCount("cupom encerrado"), 1u);
  // The open count survived: one Fecha gives the port back.
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

// A port the host opened twice is still given up for the dialog, so the
// search finds the printer on it; afterwards the host's two openings stand.
TEST_F(DialogsTest, ATwiceOpenedPortIsFreeForTheSearch) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  script.onModeless(4, [](ScriptedDialog&, int) {});
  ASSERT_EQ(configure([this](ScriptedDialog& d) {
              EXPECT_FALSE(com1.isOpen());
              d.click(109);
              d.click(kIdOk);
            }),
            1);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, "ECF encontrada em COM1");
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

}  // namespace
}  // namespace elgindrv
