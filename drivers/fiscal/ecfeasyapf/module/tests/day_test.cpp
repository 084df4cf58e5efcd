// Whole fiscal days through DriverProc against the simulator playing a
// Quattro Easy APF.
#include <cstring>

#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

// The steps share one simulator and its counts accumulate, so each expected count includes what
// earlier steps printed. Adding or moving a step shifts the later numbers.
TEST_F(QuattroTest, AWholeFiscalDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  EXPECT_TRUE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  // AbreCaixa opens the day by printing a reading X, the first of the three counted below.
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), 1u);

  // A coupon with a discounted item, both cancellations, a coupon discount,
  // two payments and a message.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  EXPECT_NE(devstat().find("CupomAberto=1"), std::string::npos) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  ASSERT_EQ(sell(HostItem("ARROZ 5KG", "123", 2, 10.00, '1')), 0) << errorText();
  ASSERT_EQ(sell(HostItem("FEIJAO", "456", 1, 8.50, '2', 0.50)), 0) << errorText();
  ASSERT_EQ(sell(HostItem("REFRIGERANTE", "789", 1, 5.00, 'F')), 0) << errorText();
  double cancelled = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 5.00);
  HostItem milk("LEITE", "55", 3, 4.00, 'I');
  ASSERT_EQ(sell(milk), 0) << errorText();
  // The cancelled soft drink keeps its number 3, so the milk is item 4. The item register still
  // reads 4 afterwards, although two were cancelled.
  milk.record.NumItem = 4;
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&milk.record)), 0) << errorText();
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 4);
  // Rice at 20.00 and beans at 8.00 after their discount make 28.00; the coupon discount of 1.00
  // leaves 27.00, which the two payments cover.
  const HostSale sale(27.00, 1.00, {{0, 0, "DINHEIRO", 20.00}, {1, 0, "CHEQUE", 7.00}},
                      {"OBRIGADO"});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_NE(devstat().find("CupomAberto=0"), std::string::npos) << devstat();
  EXPECT_EQ(simulator.count(Kind::kItem), 4u);
  EXPECT_EQ(simulator.count(Kind::kItemCancelled), 2u);
  EXPECT_EQ(simulator.count(Kind::kPayment), 2u);
  EXPECT_EQ(simulator.count(Kind::kDiscount), 2u);
  // Both payments travel in one command. Each is the host's payment number plus one in two digits,
  // then twelve digits of cents: 0 and 20.00 become "01" and "000000002000".
  EXPECT_EQ(requestsOf("10"), std::vector<std::string>{"01000000002000"
                                                       "02000000000700"});
  // The message is centred in 40 columns: 16 blanks, 8 letters, 16 blanks, after a leading "0".
  EXPECT_EQ(requestsOf("12").back(),
            "0" + std::string(16, ' ') + "OBRIGADO" + std::string(16, ' '));
  // The simulator counts in cents. T01 holds the rice alone, the only item sold under code '1'.
  EXPECT_EQ(simulator.value("GT"), 2700);
  EXPECT_EQ(simulator.value("T01"), 2000);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), 27.00);
  double t01 = -1;
  FISCAL_REGISTRADOR reg{TIPOREG_TOTALALIQUOTA, &t01, const_cast<char*>("1")};
  ASSERT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
  EXPECT_DOUBLE_EQ(t01, 20.00);

  // A receipt linked to the coupon just paid, then closed.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 2), 0) << errorText();
  // Document 0002, the coupon that followed the opening reading, and payment code 01, the first
  // one used.
  EXPECT_EQ(simulator.count(Kind::kLine, "VINCULADO 000201"), 1u);
  ASSERT_EQ(printText("VIA DO CLIENTE"), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_FALSE(simulator.documentOpen());

  // A coupon cancelled whole.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("BOLO", "9", 1, 12.00, '1')), 0);
  double amount = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), 0) << errorText();
  // CancelaCupom reads the subtotal before it sends the cancellation, and hands it out once the
  // printer has accepted.
  EXPECT_DOUBLE_EQ(amount, 12.00);
  EXPECT_EQ(simulator.count(Kind::kDocument, "CANCELOU"), 1u);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);

  // A reading X left open for text, then ended.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0) << errorText();
  ASSERT_EQ(printText("SANGRIA 10,00"), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_FALSE(simulator.documentOpen());
  EXPECT_EQ(simulator.count(Kind::kLine, "SANGRIA 10,00"), 1u);

  ASSERT_EQ(send(DrvFISCAL_LeituraX, 0), 0) << errorText();
  // The opening of the day, the reading left open for text and this one make three.
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), 3u);
  // The answer is the drawer sensor compared with the Invertida setting, read after the opening
  // command was sent.
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_FALSE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(simulator.value("CRZ"), 1);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

// The callback receives no context of the test's own, so it reports through a variable at
// namespace scope, which the test clears before use.
bool eventSeen = false;
void KX_STDCALL keepEvent(const FISCAL_EVENTO*) { eventSeen = true; }

// This driver takes no option: every DrvFISCAL_DefineOpcao answers 0 and
// reaches neither the printer nor the host's callback.
TEST_F(QuattroTest, DefineOpcaoTakesNoOption) {
  ASSERT_EQ(abre(), 0) << errorText();
  // Taken after the port is open, because opening it already exchanges commands with the printer.
  const std::size_t before = simulator.received().size();
  FISCAL_NOMEPAGAMENTO name{};
  name.Modalidade = 1;
  std::strncpy(name.Nome, "CARTAO", sizeof name.Nome - 1);
  std::int32_t off = 0;
  eventSeen = false;
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&name)), 0);
  // A null parameter gets the same answer, as DefineOpcao looks at neither of its arguments.
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, 0), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, param(reinterpret_cast<void*>(keepEvent))),
            0);
  EXPECT_FALSE(eventSeen);
  EXPECT_EQ(simulator.received().size(), before);
}

}  // namespace
}  // namespace quattrodrv
