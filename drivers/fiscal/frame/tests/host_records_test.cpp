#include "kx/fiscal/host_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kx/driverproc.h"
#include "kx/testing/fiscal_records.h"

namespace {

using kx::fiscal::readItem;
using kx::fiscal::readSale;
using kx::fiscal::Sale;
using kx::testing::HostSale;

TEST(ReadSale, ReadsTotalsConsumerMessagesAndPayments) {
  HostSale host(2);
  host.header().Total = 10.5;
  host.header().Desconto = 0.5;
  host.header().Vinculado = 1;
  host.header().IdConsumidor = "12345678909";
  host.header().Mensagem[0] = "Obrigado";
  host.header().Mensagem[1] = "Volte sempre";
  host.payment(0).Modalidade = 1;
  std::strcpy(host.payment(0).Nome, "Dinheiro");
  host.payment(0).Valor = 5;
  host.payment(1).Modalidade = 2;
  std::strcpy(host.payment(1).Nome, "Cartao");
  host.payment(1).Valor = 6;
  Sale sale;
  ASSERT_EQ(readSale(&host.header(), 7, &sale), 0);
  EXPECT_DOUBLE_EQ(sale.total, 10.5);
  EXPECT_DOUBLE_EQ(sale.desconto, 0.5);
  EXPECT_TRUE(sale.vinculado);
  EXPECT_EQ(sale.idConsumidor, "12345678909");
  EXPECT_EQ(sale.nomeConsumidor, "");
  EXPECT_EQ(sale.mensagens, (std::vector<std::string>{"Obrigado", "Volte sempre"}));
  ASSERT_EQ(sale.pagamentos.size(), 2u);
  EXPECT_EQ(sale.pagamentos[1].nome, "Cartao");
  EXPECT_DOUBLE_EQ(sale.pagamentos[1].valor, 6);
}

TEST(ReadSale, ANegativePaymentCountOrANullRecordIsRefused) {
  HostSale host(-1);
  Sale sale;
  EXPECT_EQ(readSale(&host.header(), 7, &sale), DRVRET_PARAMETRO);
  EXPECT_EQ(readSale(nullptr, 7, &sale), DRVRET_PARAMETRO);
}

TEST(ReadSale, NeverReadsMoreMessagesThanTheRecordHolds) {
  HostSale host(0);
  for (int i = 0; i < FISCAL_VENDA_MENSAGENS; ++i) host.header().Mensagem[i] = "linha";
  // What follows the eight entries is no message: make it look like one.
  std::memset(host.header().Reservado5, 0x41, sizeof host.header().Reservado5);
  Sale sale;
  ASSERT_EQ(readSale(&host.header(), 100, &sale), 0);
  EXPECT_EQ(sale.mensagens.size(), 8u);
  ASSERT_EQ(readSale(&host.header(), 7, &sale), 0);
  EXPECT_EQ(sale.mensagens.size(), 7u);
}

// Each driver's rule over the same entries: "um", "", "tres", null, "cinco".
TEST(ReadSale, MessagesFollowTheDriversRule) {
  using kx::fiscal::MessageLines;
  using Lines = std::vector<std::string>;
  HostSale host(0);
  host.header().Mensagem[0] = "um";
  host.header().Mensagem[1] = "";
  host.header().Mensagem[2] = "tres";
  host.header().Mensagem[3] = nullptr;
  host.header().Mensagem[4] = "cinco";
  const std::pair<MessageLines, Lines> rows[] = {
      {MessageLines::kToNullOrEmpty, Lines{"um"}},
      {MessageLines::kToNull, Lines{"um", "", "tres"}},
      {MessageLines::kEveryNonNull, Lines{"um", "", "tres", "cinco"}},
  };
  for (const auto& [rule, lines] : rows) {
    Sale sale;
    ASSERT_EQ(readSale(&host.header(), 7, &sale, rule), 0);
    EXPECT_EQ(sale.mensagens, lines) << static_cast<int>(rule);
  }
  // The first entries only: the fifth is beyond four.
  Sale sale;
  ASSERT_EQ(readSale(&host.header(), 4, &sale, MessageLines::kEveryNonNull), 0);
  EXPECT_EQ(sale.mensagens, (Lines{"um", "", "tres"}));
}

TEST(ReadSale, PaymentNamesWithoutTheirNulStopAtTheField) {
  HostSale host(1);
  std::memset(host.payment(0).Nome, 'N', sizeof host.payment(0).Nome);
  std::memset(host.payment(0).Complemento, 'C', sizeof host.payment(0).Complemento);
  Sale sale;
  ASSERT_EQ(readSale(&host.header(), 7, &sale), 0);
  EXPECT_EQ(sale.pagamentos[0].nome, std::string(21, 'N'));
  EXPECT_EQ(sale.pagamentos[0].complemento, std::string(21, 'C'));
}

TEST(ReadItem, ReadsTheItemAndRefusesNull) {
  FISCAL_ITEM host{};
  host.NomeProduto = "Arroz";
  host.Quantidade = 2;
  host.PrecoUnitario = 3.25;
  host.Aliquota = '1';
  host.NumItem = NUMITEM_ULTIMO;
  host.TotalItem = 6.25;
  host.DescontoItem = 0.25;
  kx::fiscal::Item item;
  ASSERT_EQ(readItem(&host, &item), 0);
  EXPECT_EQ(item.nome, "Arroz");
  EXPECT_EQ(item.codigo, "");
  EXPECT_DOUBLE_EQ(item.precoUnitario, 3.25);
  EXPECT_EQ(item.aliquota, '1');
  EXPECT_EQ(item.numItem, 0xFFFF);
  EXPECT_DOUBLE_EQ(item.totalItem, 6.25);
  EXPECT_DOUBLE_EQ(item.descontoItem, 0.25);
  EXPECT_EQ(readItem(nullptr, &item), DRVRET_PARAMETRO);
}

}  // namespace
