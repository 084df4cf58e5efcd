// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "kx/platform/dialog.h"
#include "kx/testing/config_dialog_test.h"
#include "kx/testing/dialog_script.h"
#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

using kx::platform::kIdCancel;
using kx::platform::kIdOk;
using kx::testing::ScriptedDialog;

// A printer that understands only one speed: bytes at any other speed
// never reach it.
class SpeedGate final : public kx::testing::SerialLink {
 public:
  SpeedGate(kx::testing::FakeSerialPort& port, std::uint32_t baud) : port_(port), baud_(baud) {}
  unsigned comNumber() const override { return port_.comNumber(); }
  // An empty handler must be passed on as such. Wrapped in the lambda below it would be called,
  // empty, on the next byte.
  void onWire(WireHandler handler) override {
    if (!handler) {
      port_.onWire(nullptr);
      return;
    }
    // The speed is looked up for each byte and not once here, because the search reopens the port
    // at other speeds while this handler stays in place. The lambda keeps this, so the gate must
    // outlive the handler.
    port_.onWire([this, handler](std::uint8_t b) {
      if (port_.config().baudRate == baud_) handler(b);
    });
  }
  // Nothing is filtered in this direction: a printer that heard no request has nothing to answer.
  void send(const kx::testing::Bytes& bytes, std::uint32_t delayMs) override {
    port_.send(bytes, delayMs);
  }
  void sendEndless(const kx::testing::Bytes& pattern) override { port_.sendEndless(pattern); }
  void stopSending() override { port_.stopSending(); }
  const kx::testing::Bytes& wire() const override { return port_.wire(); }
  void clearWire() override { port_.clearWire(); }

 private:
  kx::testing::FakeSerialPort& port_;
  std::uint32_t baud_;
};

// Puts the scripted dialogs on top of the driver fixture, so one test can change settings and then
// sell with them on the same simulated printer.
class DialogsTest : public kx::testing::ConfigDialogTest<TmFbTest> {};

// The script runs while the dialog is up: it first checks what the dialog shows on opening, then
// changes it. The entry answers 1 for OK and 0 for Cancel.
TEST_F(DialogsTest, OkStoresTheSettingsInTheSection) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_EQ(d.title(), "Configuração da Impressora Fiscal EPSON TM");
              EXPECT_TRUE(d.checked(110));
              EXPECT_EQ(d.items(105), (std::vector<std::string>{"9600", "19200", "38400"}));
              EXPECT_EQ(d.selection(105), 2);
              EXPECT_EQ(d.text(111), "30");
              EXPECT_FALSE(d.visible(115));
              EXPECT_FALSE(d.visible(206));
              d.click(112);
              d.click(107);
              d.click(114);
              d.click(401);
              // The dialog shows seconds and the file keeps milliseconds, so 45 is stored as
              // 45000. Port and speed, two separate lists, end up in one key.
              d.type(111, "45");
              d.chooseText(105, "19200");
              d.chooseText(101, "COM2");
              d.click(kIdOk);
            }),
            1);
  const std::string ini = setupFile();
  for (const char* key :
       {"PortaDeComunicacao=COM2:19200,N,8,1", "Gaveta=1", "Invertida=1", "VendeEAN=1",
        "SemDesconto=1", "GerarTrace=1", "TimeOutRX=45000", "Cheque=1", "BMapeiaModalidade=0"}) {
    EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;
  }
}

TEST_F(DialogsTest, CancelKeepsTheSettingsAndZeroTimeOutLeavesIt) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(112);
              d.click(kIdCancel);
            }),
            0);
  EXPECT_EQ(setupFile().find("Invertida"), std::string::npos);
  // OK with a time-out of 0 still succeeds and stores the other settings, but the time-out stays
  // at 30 seconds, written as 30000.
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.type(111, "0");
              d.click(kIdOk);
            }),
            1);
  EXPECT_NE(setupFile().find("TimeOutRX=30000"), std::string::npos);
}

TEST_F(DialogsTest, AboutBoxNamesTheModels) {
  std::string model;
  // Registered before configure runs, since the box opens from inside the main dialog's script
  // when 901 is clicked. The text is copied out because the dialog is gone by the time it is
  // compared.
  script.on(7, [&model](ScriptedDialog& d) {
    model = d.text(101);
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(901);
    d.click(kIdOk);
  });
  EXPECT_EQ(model, "TM-H6000 FB / TM-U675 FB / TM-T88 FB");
}

TEST_F(DialogsTest, MappingDialogStoresRowsAndPaysByThem) {
  script.on(12, [](ScriptedDialog& d) {
    EXPECT_FALSE(d.enabled(101));
    d.click(1119);
    EXPECT_TRUE(d.enabled(101));
    // A row is three fields: modality, subtype, method. Subtype 0 serves as the row for any
    // subtype of that modality without a row of its own.
    d.type(101, "3");  // modality 3 -> method 2
    d.type(102, "0");
    d.type(103, "2");
    d.type(104, "3");  // modality 3, subtype 2 -> method 5
    d.type(105, "2");
    d.type(106, "5");
    d.click(kIdOk);
  });
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              d.click(113);
              d.click(kIdOk);
            }),
            1);
  const std::string ini = setupFile();
  EXPECT_NE(ini.find("BMapeiaModalidade=1"), std::string::npos) << ini;
  // Modality and subtype are packed into one number, modality * 256 + subtype: 3 * 256 + 0 = 768
  // and 3 * 256 + 2 = 770. The methods stand in the other key at the same positions, so both lists
  // must keep the same order.
  EXPECT_NE(ini.find("BMapeamento=768 770 0 "), std::string::npos) << ini;
  EXPECT_NE(ini.find("BMapeamentoECF=2 5 0 "), std::string::npos) << ini;

  // The mapping at work: subtype 2 -> 5, subtype 1 -> 2, no row -> m + 1.
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 1, 9.00, 'F');
  ASSERT_EQ(sell(item), 0);
  HostSale sale(9.00, 0, {{3, 2, "", 2.00}, {3, 1, "", 3.00}, {1, 0, "", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("PAGTO 5 200"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 2 300"), 1u);
  // Also on method 2, but by the default rule, modality 1 + 1, and not by a row. The different
  // amounts keep the two payments apart in the journal.
  EXPECT_EQ(simulator.journalCount("PAGTO 2 400"), 1u);
}

TEST_F(DialogsTest, SearchTriesEverySpeedOfEveryPort) {
  // Port, gate and simulator each refer to the one before, so they must be declared in this order
  // to be destroyed in reverse.
  kx::testing::FakeSerialPort com3{3};
  SpeedGate gate(com3, 9600);
  sim::Simulator other(gate);
  // The configured port cannot be opened, so the search has to go on to other ports. There the
  // gate lets bytes through at 9600 alone, so finding the printer also takes the right speed.
  com1.setOpenError(2);
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("ECF encontrada em COM3", "Mensagem"));
  EXPECT_NE(setupFile().find("PortaDeComunicacao=COM3:9600,N,8,1"), std::string::npos)
      << setupFile();
}

TEST_F(DialogsTest, SearchFindingNothingRestoresTheSettings) {
  com1.setOpenError(2);
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(
      boxShown("ECF não encotrado! Certifique-se que a impressora está ligada e "
               "devidamente conectada!",
               "Mensagem"));
  // Trying ports and speeds must leave no trace: OK after a failed search stores the port and
  // speed that were set before it.
  EXPECT_NE(setupFile().find("PortaDeComunicacao=COM1:38400,N,8,1"), std::string::npos);
}

// Configuring mid-day: the port closes for the dialog and opens again for
// the host, the coupon going on where it was.
TEST_F(DialogsTest, ConfiguringMidCouponKeepsTheCoupon) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ARROZ", "1", 1, 4.00, 'F');
  ASSERT_EQ(sell(item), 0);
  // The driver is open with a coupon under way. The close after this succeeds only if both the
  // port and the driver's record of the coupon outlive the dialog.
  ASSERT_EQ(configure([](ScriptedDialog& d) { d.click(kIdOk); }), 1);
  EXPECT_TRUE(com1.isOpen());
  HostSale sale(4.00, 0, {{0, 0, "", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

}  // namespace
}  // namespace tmfbdrv
