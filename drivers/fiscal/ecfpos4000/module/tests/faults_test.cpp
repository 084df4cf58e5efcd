// Failures in the middle of a message: what the printer took is never sent
// twice, the day state follows the printer, and host records are read
// safely.
#include "kx/platform/dialog.h"
#include "kx/testing/dialog_script.h"
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

// The tests arm a refusal of one printer command, send the host message that issues it and check
// what the failure left behind. Many then send the same message again: simulator.timesRun counts
// what the printer carried out, which tells a resumed operation from a repeated one.
class FaultTest : public Pos4000Test {
 protected:
  // The driver is opened before the day, so a test body starts with the day open and no coupon. A
  // fatal failure here makes the framework skip the body.
  void SetUp() override {
    Pos4000Test::SetUp();
    ASSERT_EQ(abre(), 0);
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  }
  // Refuses the `nth` block of `command` from now.
  void refuse(int command, unsigned nth = 1, int error = 96) {
    // The occurrence is an absolute block number, so the count so far is added: after 3 new blocks
    // of a command, nth = 1 refuses the 4th. Only that block is hit, so the host's next attempt,
    // being a new block, goes through without clearing the fault.
    sim::Fault fault;
    fault.kind = sim::FaultKind::kNak;
    fault.command = command;
    // The printer counts new blocks: a block sent again is the same one.
    fault.occurrence = simulator.newBlocks(static_cast<std::uint8_t>(command)) + nth;
    fault.times = 0;  // every try of that block: the printer refuses it
    fault.error = error;
    simulator.inject(fault);
  }
};

TEST_F(FaultTest, AnItemWhoseDiscountFailedIsKeptAndNotSoldAgain) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  const HostItem item("FEIJAO", "456", 2, 8.50, '1', 0.50);
  refuse(178);
  EXPECT_EQ(sell(item), DRVRET_NAOPRONTO);
  EXPECT_EQ(errorText(), "Erro Itautec 96: Desconto inválido");
  // The host tries the item again: only the discount goes.
  ASSERT_EQ(sell(item), 0) << errorText();
  // Two sell() calls, one 193: the first call's item stayed on the coupon. The refused 178 does
  // not count as run, so its single run is the second call's.
  EXPECT_EQ(simulator.timesRun(193), 1u);
  EXPECT_EQ(simulator.timesRun(178), 1u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1);
  double cancelled = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  // The discount counts per unit: 2 x (8.50 - 0.50) = 16.00, not 17.00 - 0.50.
  EXPECT_DOUBLE_EQ(cancelled, 16.00);
}

// The printer's code with its text from the driver's table, or with
// "Indeterminado" for a code the table has no text for.
TEST_F(FaultTest, TheErrorTextNamesThePrintersCode) {
  struct Case {
    int error;
    const char* text;
  };
  const Case cases[] = {{1, "Erro Itautec 1: Comando Inválido"},
                        {112, "Erro Itautec 112: Problema na Impressão"},
                        {107, "Erro Itautec 107: Indeterminado"}};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  // One coupon serves all cases because no item is ever accepted. Each pass arms the next 193
  // block, counted from the blocks already refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    refuse(193, 1, c.error);
    EXPECT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), DRVRET_NAOPRONTO);
    EXPECT_EQ(errorText(), c.text);
  }
}

TEST_F(FaultTest, AnItemWhoseDiscountFailedCanBeCancelled) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  refuse(178);
  EXPECT_EQ(sell(HostItem("FEIJAO", "456", 1, 8.50, '1', 0.50)), DRVRET_NAOPRONTO);
  double cancelled = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  // The discount never reached the coupon, so the cancelled amount is the full 8.50 and not 8.00.
  EXPECT_DOUBLE_EQ(cancelled, 8.50);
  EXPECT_EQ(simulator.timesRun(180), 1u);
}

TEST_F(FaultTest, AFailedCloseGoesOnWhereItStopped) {
  struct Case {
    int command;
    unsigned occurrence;
  };
  // 185 runs once per payment, so {185, 2} stops the close with the first payment already taken
  // and the second still to go.
  const Case cases[] = {{147, 1}, {153, 1}, {185, 1}, {185, 2}, {188, 1}, {189, 1}, {142, 1}};
  unsigned coupons = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0);
    ASSERT_EQ(sell(HostItem("OLEO", "2", 1, 6.00, '2')), 0);
    // The figures must balance: items 10.00 + 6.00, less the 1.00 discount, give 15.00, paid as
    // 10.00 + 5.00.
    const HostSale sale(15.00, 1.00, {{1, 0, "DINHEIRO", 10.00}, {2, 0, "CARTAO", 5.00}});
    const unsigned before185 = simulator.timesRun(185);
    refuse(c.command, c.occurrence);
    EXPECT_EQ(close(sale), DRVRET_ERRO);
    EXPECT_EQ(readRegister(TIPOREG_ITENS), 2) << "the coupon is still open";
    ASSERT_EQ(close(sale), 0) << errorText();
    ++coupons;
    // Run counts add up over the whole test, so one run per coupon means the count equals the
    // coupons closed. A step repeated by the second close() would put it ahead.
    EXPECT_EQ(simulator.timesRun(142), coupons);
    EXPECT_EQ(simulator.timesRun(153), coupons);
    EXPECT_EQ(simulator.timesRun(147), coupons);
    EXPECT_EQ(simulator.timesRun(185) - before185, 2u);
    EXPECT_EQ(simulator.docState(), sim::kDocNone);
  }
}

TEST_F(FaultTest, TheDayStateFollowsTheOpeningAsSoonAsThePrinterTookIt) {
  // SetUp already opened the day, so it has to be ended before an opening can be tested.
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0);
  clock.setWall({2026, 12, 18, 8, 0, 0, 0, 5});
  refuse(161);
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa, 0), DRVRET_NAOPRONTO);
  // The message failed, yet the printer's day is open: 161 is refused after the opening itself was
  // taken. Devstat must agree with the printer, not with the message's result.
  EXPECT_TRUE(simulator.dayOpen());
  EXPECT_TRUE(dayOpenInDevstat()) << devstat();
  // After the reload the open day must still be known, so that a coupon opens without a second
  // AbreCaixa.
  reload();
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
}

TEST_F(FaultTest, TheDayStateFollowsTheReductionAsSoonAsThePrinterTookIt) {
  refuse(163);
  EXPECT_EQ(send(DrvFISCAL_ReducaoZ, 0), DRVRET_NAOPRONTO);
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_FALSE(dayOpenInDevstat()) << devstat();
}

TEST_F(FaultTest, ANonFiscalDocumentWhoseEndFailedStaysPending) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0);
  ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "CARTAO", 10.00}})), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  refuse(158, 1, 88);
  // The failed end must leave the document pending, or the next FechaNaoFiscal would have nothing
  // to finish and the printer would stay inside it.
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), DRVRET_ERRO);
  EXPECT_NE(simulator.docState(), sim::kDocNone);
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.docState(), sim::kDocNone);
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), DRVRET_ERRO) << "nothing is pending any more";
}

TEST_F(FaultTest, NullRecordsAreParameterErrors) {
  const struct {
    std::uint32_t message;
    std::int32_t result;
  } cases[] = {
      {DrvFISCAL_VendeItem, DRVRET_PARAMETRO},
      {DrvFISCAL_CancelaItemNumero, DRVRET_PARAMETRO},
      {DrvFISCAL_DescontoItem, DRVRET_PARAMETRO},
      {DrvFISCAL_FechaCupom, DRVRET_PARAMETRO},
      {DrvFISCAL_LeRegistrador, DRVRET_PARAMETRO},
      {DrvFISCAL_ImprimeCheque, DRVRET_PARAMETRO},
      {DrvFISCAL_InfoDriver, 0},
      {DrvFISCAL_TextoErro, DRVRET_PARAMETRO},
      {DrvFISCAL_LeDataHora, 0},
  };
  // With a coupon open, a missing coupon cannot be the reason an item message fails.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  for (const auto& c : cases) {
    EXPECT_EQ(send(c.message, 0, 10), c.result) << std::hex << c.message;
  }
  EXPECT_EQ(simulator.timesRun(193), 0u);
}

TEST_F(FaultTest, InfoDriverWritesNoMoreThanTheHostsSize) {
  unsigned char record[64];
  // The 0xEE filler shows where the driver wrote. The first two bytes carry the host's size, low
  // byte first: size 10 leaves 8 bytes of text, and bytes 10 to 63 must keep the filler.
  std::memset(record, 0xEE, sizeof record);
  record[0] = 10;
  record[1] = 0;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(record)), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 2), 8), "Itautec ");
  for (std::size_t i = 10; i < sizeof record; ++i) ASSERT_EQ(record[i], 0xEE) << i;
  // A size larger than the driver's record, and than this buffer, must not stretch the write: byte
  // 35 still holds the filler afterwards.
  record[0] = 100;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(record)), 1);
  FISCAL_INFODRIVER info;
  std::memcpy(&info, record, sizeof info);
  EXPECT_EQ(static_cast<int>(info.Parametro1), 999);  // packed field: read a copy
  EXPECT_EQ(static_cast<int>(info.Cheque), 1) << "a three-station printer prints cheques";
  EXPECT_EQ(record[35], 0xEE);
}

// The callback is a plain function with no context argument, so events are gathered in a global.
// It outlives each test and must be cleared before a check.
std::vector<std::int32_t> g_events;
void KX_STDCALL onEvent(const FISCAL_EVENTO* event) { g_events.push_back(event->Tipo); }

TEST_F(FaultTest, ConfiguringMidDayKeepsTheEventCallbackAndOptions) {
  g_events.clear();
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, reinterpret_cast<DRVPARAM>(&onEvent)),
            OPCAO_EVENTOS);
  // This option's value is passed by address, whereas the callback is passed as the parameter
  // itself.
  const std::int32_t off = 0;
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), OPCAO_IDENTIFICACAO);
  // The script must exist before Configura opens the dialog, as it is what presses OK.
  kx::testing::DialogScript script;
  script.on(1, [](kx::testing::ScriptedDialog& d) { d.click(kx::platform::kIdOk); });
  EXPECT_EQ(send(DrvFISCAL_Configura), 1);
  g_events.clear();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0);
  EXPECT_EQ(g_events, (std::vector<std::int32_t>{EVENTO_CUPOM_ABERTO, EVENTO_ITEM}));
  EXPECT_EQ(printedWith("Oper.:"), 0u) << "identification stays off";
}

// A coupon totalled while no callback was installed has no close event to
// send again: the close event of the coupon before it is not that one.
TEST_F(FaultTest, AClosedCouponsEventIsNeverSentForTheNextOne) {
  const DRVPARAM callback = reinterpret_cast<DRVPARAM>(&onEvent);
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, callback), OPCAO_EVENTOS);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0);
  ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "DINHEIRO", 10.00}})), 0) << errorText();

  // A zero callback uninstalls the one in place, so the second coupon is totalled with nobody to
  // tell.
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, 0), OPCAO_EVENTOS);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("OLEO", "2", 1, 6.00, '1')), 0);
  const HostSale sale(6.00, 0, {{1, 0, "DINHEIRO", 6.00}});
  refuse(142);
  ASSERT_EQ(close(sale), DRVRET_ERRO);
  g_events.clear();
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, callback), OPCAO_EVENTOS);
  simulator.clearFaults();
  ASSERT_EQ(close(sale), 0) << errorText();
  // The callback is back for the retry, but the list must hold the identification event alone. A
  // close event here could only be the first coupon's.
  EXPECT_EQ(g_events, std::vector<std::int32_t>{EVENTO_IDENTIFICACAO});
}

}  // namespace
}  // namespace pos4000drv
