// Non-fiscal receipts through DriverProc: linked to the coupon just paid,
// inside a reading X or a reduction Z left open, after a non-linked
// receipt, and the receipt of payment.
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

class ReceiptsTest : public SwedaTest {
 protected:
  // A coupon of `amount` paid with modality `modality`, the host asking for
  // a receipt linked to it.
  void sellAndPay(double amount, std::int32_t modality) {
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("CARTAO", "1", 1, amount, 'F')), 0) << errorText();
    HostSale sale(amount, 0, {{modality, 0, "CARTAO", amount}});
    sale.header().Vinculado = 1;
    ASSERT_EQ(close(sale), 0) << errorText();
  }
  std::size_t lines(const std::string& text) const { return simulator.count(Kind::kLine, text); }
};

TEST_F(ReceiptsTest, AReceiptIsLinkedToTheCouponJustPaid) {
  openDay();
  sellAndPay(30.00, 2);
  const auto coo = simulator.value("COO");
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  char linked[16];
  std::snprintf(linked, sizeof linked, "00%04d03", static_cast<int>(coo));
  EXPECT_EQ(requestsOf("19").back(), linked);
  ASSERT_EQ(printText("COMPROVANTE DE CARTAO"), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(lines("COMPROVANTE DE CARTAO"), 1u);
  EXPECT_EQ(simulator.count(Kind::kDocument, "N.FISCAL"), 1u);
  // The identification line of the supervisor heads the receipt.
  EXPECT_EQ(lines("|0|041|24 1"), 1u);

  // The context went with that receipt: the next one is a report.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  EXPECT_EQ(requestsOf("13").back(), "S");
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
}

// Kind 1 without a document to link to: the text goes into a reading X.
TEST_F(ReceiptsTest, AManagementReceiptIsPrintedInAReadingX) {
  openDay();
  const auto readings = simulator.count(Kind::kDocument, "LEIT. X ");
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  ASSERT_EQ(printText("SANGRIA 100,00"), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), readings + 1);
  EXPECT_EQ(lines("SANGRIA 100,00"), 1u);
}

TEST_F(ReceiptsTest, AReductionLeftOpenTakesTheTextAndEndsTheDay) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 1), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  EXPECT_TRUE(requestsOf("13").size() == 1u);  // only the day's opening
  ASSERT_EQ(printText("RESUMO DO DIA"), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kDocument, "REDUCAO "), 1u);
  EXPECT_FALSE(dayOpenInDevstat()) << devstat();
}

TEST_F(ReceiptsTest, AReceiptOfPaymentCarriesItsAmountTextAndPayments) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreRecebimento), 0);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  unsigned char record[101] = {};
  const double amount = 50.00;
  std::memcpy(record, &amount, sizeof amount);
  std::memcpy(record + 60, "PARCELA 3", 9);
  ASSERT_EQ(send(DrvFISCAL_ValorRecebimento, param(record)), 0);
  const HostSale sale(50.00, 0, {{0, 0, "DINHEIRO", 30.00}, {1, 0, "CHEQUE", 20.00}});
  ASSERT_EQ(send(DrvFISCAL_FechaRecebimento, param(sale.record())), 0) << errorText();
  // "&RECEBIMENTO" and "+REC" are the simulator's names 1 and 3.
  ASSERT_FALSE(requestsOf("19").empty());
  EXPECT_EQ(requestsOf("19").back(), "01" + std::string(26, ' '));
  EXPECT_EQ(requestsOf("07").back(), "03000000005000PARCELA 3" + std::string(31, ' '));
  EXPECT_EQ(simulator.count(Kind::kPayment), 2u);
  EXPECT_EQ(simulator.count(Kind::kDocument, "N.FISCAL"), 1u);
  clock.advance(1000);  // the document's last lines
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

TEST_F(ReceiptsTest, CancellingDuringAReceiptOfPaymentOnlyEndsIt) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreRecebimento), 0);
  const auto before = simulator.received().size();
  double out = -1;
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&out)), 0);
  EXPECT_EQ(simulator.received().size(), before);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

class NonLinkedTest : public ReceiptsTest {
 protected:
  std::string setupIni() const override {
    return "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nTipoVinculado=2\r\n"
           "TituloVinculado=4\r\nModalidadeVinculado=7\r\n";
  }
};

// Kind 2: a non-linked document of one cent is opened and paid, and the
// receipt is linked to it.
TEST_F(NonLinkedTest, AReceiptIsLinkedToANonLinkedDocumentOfOneCent) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  EXPECT_EQ(requestsOf("19").front(), "04" + std::string(25, ' '));
  EXPECT_EQ(requestsOf("07").back(), "02000000000001" + std::string(40, ' '));
  EXPECT_EQ(requestsOf("10").back(), "07000000000001");
  char linked[16];
  std::snprintf(linked, sizeof linked, "00%04d07", static_cast<int>(simulator.value("COO")));
  EXPECT_EQ(requestsOf("19").back(), linked);
  ASSERT_EQ(printText("TEXTO LIVRE"), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kDocument, "N.FISCAL"), 2u);
}

class NoReceiptsTest : public ReceiptsTest {
 protected:
  std::string setupIni() const override {
    return "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nTipoVinculado=0\r\n";
  }
};

TEST_F(NoReceiptsTest, NothingIsPrintedWhenReceiptsAreOff) {
  openDay();
  const auto before = simulator.received().size();
  EXPECT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  EXPECT_EQ(printText("NADA"), 0);
  EXPECT_EQ(send(DrvFISCAL_AvancaLinhas, 3), 0);
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  EXPECT_EQ(simulator.received().size(), before);
}

}  // namespace
}  // namespace swedadrv
