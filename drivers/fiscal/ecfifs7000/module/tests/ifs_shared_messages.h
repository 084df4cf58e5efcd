// The message handlers both printers of the "ESC ." protocol answer through
// the family's shared routines, each through DriverProc against its
// simulator: the same requests on both wires, and each driver's own answer
// where they differ. `Fixture` is the driver's fixture.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/platform/serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/ifs_simulator.h"
#include "kx/testing/module_host.h"

namespace kx::testing::ifs {

template <class Fixture>
class SharedMessagesOf : public Fixture {
 protected:
  using Fixture::Fixture;

  // This printer's refusal of an item cancellation.
  virtual std::string cancelRefusal() const = 0;
  // Whether DrvFISCAL_CalculaItem fills the item's totals.
  virtual bool calculatesItems() const = 0;
  // The serial number DrvFISCAL_LeRegistrador gives for this printer.
  virtual std::string serialNumber() const = 0;

  void memoryReadingSendsDayMonthAndYearOfBothDates() {
    ASSERT_EQ(this->abre(), 0) << this->errorText();
    struct Case {
      const char* start;
      const char* end;
      std::int32_t result;
      const char* sent;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, "010195311299"},
        {"20261101", "20261130", 0, "011126301126"},
        {"2026110", "20261130", DRVRET_PARAMETRO, nullptr},
        {"20261101", "", DRVRET_PARAMETRO, nullptr},
    };
    for (const auto& c : cases) {
      const auto before = this->requestsOf("16").size();
      EXPECT_EQ(this->send(DrvFISCAL_LeituraMF, param(c.start), param(c.end)), c.result);
      if (c.sent) {
        ASSERT_EQ(this->requestsOf("16").size(), before + 1);
        EXPECT_EQ(this->requestsOf("16").back(), c.sent);
      } else {
        EXPECT_EQ(this->requestsOf("16").size(), before);
      }
    }
  }

  // The simulator's table: 18.00, 12.00 and 7.00 in slots 1 to 3.
  void ratesAreReadByIndex() {
    ASSERT_EQ(this->abre(), 0) << this->errorText();
    struct Case {
      std::uint16_t index;
      std::int32_t result;
      double rate;
    };
    const Case cases[] = {{1, 0, 18.00},
                          {3, 0, 7.00},
                          {4, 0, 0},
                          {15, 0, 0},
                          {16, 0, 0},
                          {20, 0, 0},
                          {0, DRVRET_PARAMETRO, 0},
                          {21, DRVRET_PARAMETRO, 0}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.index);
      double rate = -1;
      EXPECT_EQ(this->send(DrvFISCAL_LeAliquota, c.index, param(&rate)), c.result);
      EXPECT_DOUBLE_EQ(rate, c.rate);
    }
    // Slots past the printer's 15 are answered without asking it.
    const auto before = this->simulator.received().size();
    double rate = -1;
    EXPECT_EQ(this->send(DrvFISCAL_LeAliquota, 18, param(&rate)), 0);
    EXPECT_EQ(this->simulator.received().size(), before);
  }

  // Refused or never answered, a cancellation fails alike on both printers
  // and leaves the item and its value as they were.
  void itemCancellationsThePrinterDoesNotTakeFail() {
    struct Case {
      const char* name;
      FaultKind kind;
      bool byNumber;
    };
    const Case cases[] = {
        {"last item refused", FaultKind::kRefuse, false},
        {"last item unanswered", FaultKind::kSilent, false},
        {"item 1 refused", FaultKind::kRefuse, true},
        {"item 1 unanswered", FaultKind::kSilent, true},
    };
    this->openDay();
    ASSERT_EQ(this->send(DrvFISCAL_AbreCupom), 0) << this->errorText();
    ASSERT_EQ(this->sell(HostItem("ARROZ", "1", 1, 10.00, 'F')), 0) << this->errorText();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      this->simulator.clearFaults();
      this->simulator.inject({c.kind, 4, 1, 100, cancelRefusal()});
      double value = -1;
      FISCAL_ITEM item{};
      item.NumItem = 1;
      const std::int32_t r = c.byNumber ? this->send(DrvFISCAL_CancelaItemNumero, param(&item))
                                        : this->send(DrvFISCAL_CancelaItem, param(&value));
      EXPECT_EQ(r, DRVRET_ERRO);
      if (!c.byNumber) {
        EXPECT_EQ(value, 0);
      }
      EXPECT_EQ(this->simulator.count(JournalEntry::Kind::kItemCancelled), 0u);
    }
    this->simulator.clearFaults();
    double value = 0;
    ASSERT_EQ(this->send(DrvFISCAL_CancelaItem, param(&value)), 0) << this->errorText();
    EXPECT_DOUBLE_EQ(value, 10.00);
  }

  // The texts of Tipo 14 and 21 come back in Texto, ended, the value 0.
  void registerTexts() {
    this->openDay();
    struct Case {
      std::int32_t tipo;
      std::string text;
    };
    const Case cases[] = {{TIPOREG_DATA, "000000"}, {TIPOREG_NUMSERIE, serialNumber()}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.tipo);
      char text[32];
      std::memset(text, 'X', sizeof text);
      double value = -1;
      FISCAL_REGISTRADOR reg{c.tipo, &value, text};
      ASSERT_EQ(this->send(DrvFISCAL_LeRegistrador, param(&reg)), 0) << this->errorText();
      EXPECT_EQ(std::string(text), c.text);
      EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(this->readRegister(TIPOREG_COO), this->simulator.value("COO"));
  }

  // '}' ends a request on this wire: in a host text it becomes ')', so the
  // texts arrive whole and nothing after them reaches the printer loose.
  void bracesInHostTextsBecomeParentheses() {
    this->openDay();
    FISCAL_CUPOM coupon{nullptr, "ANA}", nullptr, nullptr, nullptr};
    ASSERT_EQ(this->send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << this->errorText();
    ASSERT_EQ(this->sell(HostItem("SAB}AO", "1", 1, 10.00, 'F')), 0) << this->errorText();
    HostSale sale(10.00, 0, {{0, 0, "", 10.00}}, {"VOLTE}SEMPRE"});
    ASSERT_EQ(this->close(sale), 0) << this->errorText();
    std::string all;
    for (const auto& r : this->simulator.received()) {
      EXPECT_EQ(r.find('}'), std::string::npos) << r;
      all += r + "|";
    }
    EXPECT_NE(all.find("ANA)"), std::string::npos) << all;
    EXPECT_NE(all.find("SAB)AO"), std::string::npos) << all;
    EXPECT_NE(all.find("VOLTE)SEMPRE"), std::string::npos) << all;
  }

  // An item's salesperson line goes out only for another salesperson than
  // the coupon's, whatever the case of the letters.
  void itemSalespersonComparedWithoutCase() {
    this->openDay();
    FISCAL_CUPOM coupon{nullptr, "Ana", nullptr, nullptr, nullptr};
    ASSERT_EQ(this->send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << this->errorText();
    auto itemLines = [this] {
      std::size_t n = 0;
      for (const auto& r : this->simulator.received()) n += r.rfind("09|0|05     ", 0) == 0;
      return n;
    };
    HostItem same("ARROZ", "1", 1, 10.00, 'F');
    same.record.Promocao = "ANA";
    ASSERT_EQ(this->sell(same), 0) << this->errorText();
    EXPECT_EQ(itemLines(), 0u);
    HostItem other("FEIJAO", "2", 1, 5.00, 'F');
    other.record.Promocao = "BETO";
    ASSERT_EQ(this->sell(other), 0) << this->errorText();
    EXPECT_EQ(itemLines(), 1u);
  }

  void itemTotals() {
    ASSERT_EQ(this->abre(), 0) << this->errorText();
    HostItem item("X", "1", 0.333, 10.00, 'F', 0.50);
    ASSERT_EQ(this->send(DrvFISCAL_CalculaItem, param(&item.record)), 0);
    if (calculatesItems()) {
      EXPECT_DOUBLE_EQ(item.record.DescontoItem, 0.16);  // 0.1665 cut
      EXPECT_DOUBLE_EQ(item.record.TotalItem, 3.33 - 0.16);
    } else {
      EXPECT_DOUBLE_EQ(item.record.DescontoItem, 0.0);
      EXPECT_DOUBLE_EQ(item.record.TotalItem, 0.0);
    }
  }

  // A feed ends the line the host left open, and only such a line: with none
  // waiting no blank line comes out before the feed.
  void feedPrintsOnlyALineLeftOpen() {
    this->openDay();
    ASSERT_EQ(this->send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << this->errorText();
    const auto since = [this](std::size_t from) {
      const auto all = this->requestsOf("08");
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    std::size_t before = this->requestsOf("08").size();
    EXPECT_EQ(this->send(DrvFISCAL_AvancaLinhas, 3), 0);
    EXPECT_EQ(since(before), std::vector<std::string>{"93"});
    ASSERT_EQ(this->printText("ABERTA", 0), 0);
    before = this->requestsOf("08").size();
    EXPECT_EQ(this->send(DrvFISCAL_AvancaLinhas, 12), 0);
    EXPECT_EQ(since(before), (std::vector<std::string>{"0ABERTA", "99", "93"}));
  }

  // The closing empties what is left in both queues, input first.
  void closingEmptiesBothQueues() {
    ASSERT_EQ(this->abre(), 0) << this->errorText();
    const std::size_t before = this->com1.purges().size();
    ASSERT_EQ(this->send(DrvFISCAL_Fecha), 0);
    EXPECT_FALSE(this->com1.isOpen());
    const auto& purges = this->com1.purges();
    ASSERT_GE(purges.size(), before + 2);
    EXPECT_NE(purges[before].flags & kx::platform::kPurgeRxClear, 0u);
    EXPECT_NE(purges[before + 1].flags & kx::platform::kPurgeTxClear, 0u);
  }
};

}  // namespace kx::testing::ifs

// The tests of SharedMessagesOf for a driver's `Suite` (derived from it).
#define KX_IFS_SHARED_MESSAGES_TESTS(Suite)                                                   \
  TEST_F(Suite, TheMemoryReadingSendsDayMonthAndYearOfBothDates) {                            \
    memoryReadingSendsDayMonthAndYearOfBothDates();                                           \
  }                                                                                           \
  TEST_F(Suite, TheRegisterTextsComeBackEnded) { registerTexts(); }                           \
  TEST_F(Suite, RatesAreReadByIndex) { ratesAreReadByIndex(); }                               \
  TEST_F(Suite, ItemCancellationsThePrinterDoesNotTakeFail) {                                 \
    itemCancellationsThePrinterDoesNotTakeFail();                                             \
  }                                                                                           \
  TEST_F(Suite, TheItemTotalsAreThisDriversOwn) { itemTotals(); }                             \
  TEST_F(Suite, ItemSalespersonComparedWithoutCase) { itemSalespersonComparedWithoutCase(); } \
  TEST_F(Suite, BracesInHostTextsBecomeParentheses) { bracesInHostTextsBecomeParentheses(); } \
  TEST_F(Suite, AFeedPrintsOnlyALineLeftOpen) { feedPrintsOnlyALineLeftOpen(); }              \
  TEST_F(Suite, TheClosingEmptiesBothQueues) { closingEmptiesBothQueues(); }
