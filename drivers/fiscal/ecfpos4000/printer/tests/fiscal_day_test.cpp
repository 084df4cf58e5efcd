// A whole fiscal day on the simulated printer through the command layer,
// with every command of the printer exchanged and its answer read.
#include <set>

#include "kx/fiscal/text.h"
#include "layer_fixture.h"

namespace pos4000test {
namespace {

namespace ecf = kx::ecfpos4000;
using ecf::plainRequest;

class FiscalDayTest : public LayerTest {
 protected:
  void done(const std::optional<ecf::Request>& request,
            ecf::QueueWait queueWait = ecf::QueueWait::kYes) {
    ASSERT_TRUE(request);
    ASSERT_EQ(layer.run(request, queueWait), ExecResult::kDone)
        << "command " << int(request->command) << " error " << protocol.lastError();
  }
  void refused(const std::optional<ecf::Request>& request, int error) {
    ASSERT_EQ(layer.run(request), ExecResult::kFailed) << int(request->command);
    EXPECT_EQ(protocol.lastError(), error) << int(request->command);
  }
  double value(std::uint8_t command, std::optional<std::uint8_t> index, bool divide = true) {
    const auto v = layer.readValue(command, index, divide);
    EXPECT_TRUE(v);
    return v.value_or(-1);
  }

  void sellCoupon() {
    const std::string beans = kx::fiscal::MaskTotal("FEIJAO TOTAL");
    done(ecf::textRequest(ecf::cmd::kOpenCoupon, layer.identificationLine(false, "JOAO")),
         ecf::QueueWait::kNo);
    done(ecf::sellItemRequest({.taxRegister = layer.taxRegister('1'),
                               .code = "101",
                               .description = "ARROZ",
                               .threeStations = layer.isThreeStation(),
                               .quantity = 2,
                               .unit = "UN",
                               .unitPrice = 3.5}),
         ecf::QueueWait::kNo);
    done(ecf::sellItemRequest({.taxRegister = layer.taxRegister('F'),
                               .code = "102",
                               .description = beans,
                               .quantity = 1.5,
                               .unit = "KG",
                               .unitPrice = 4}),
         ecf::QueueWait::kNo);
    done(ecf::sellItemRequest({.taxRegister = layer.taxRegister('2'),
                               .code = "7891000100103",
                               .longCode = true,
                               .description = "OLEO",
                               .quantity = 1,
                               .unit = "UN",
                               .unitPrice = 10}),
         ecf::QueueWait::kNo);
    done(ecf::itemDiscountRequest(0xFFFF, 1.0), ecf::QueueWait::kNo);
    done(ecf::cancelItemRequest(2), ecf::QueueWait::kNo);
  }
};

TEST_F(FiscalDayTest, EveryCommandOfThePrinterInOneDay) {
  // The printer and its records, with the day still closed.
  ASSERT_TRUE(layer.readModel());
  EXPECT_EQ(layer.readQueue(), ecf::QueueState::kEmpty);
  const auto status = layer.readStatusRecord();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->error, 0);
  const auto flags = layer.readFlags();
  ASSERT_TRUE(flags);
  EXPECT_TRUE(flags->fiscal);
  const auto paper = layer.readPaperDay();
  ASSERT_TRUE(paper);
  EXPECT_FALSE(paper->salesOver);
  EXPECT_EQ(layer.readDocState(true), TERMINAL_FECHADO);
  const auto info = layer.readInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->checkout, 7);
  EXPECT_TRUE(info->supportedVersion());
  EXPECT_EQ(info->date, "17122026");
  EXPECT_EQ(info->time, "1000");
  const auto station = layer.readDocStation();
  ASSERT_TRUE(station);
  EXPECT_FALSE(station->identificationAllowed());
  const auto serial = layer.readSerial();
  ASSERT_TRUE(serial);
  EXPECT_EQ(serial->text, "IT4000000123");

  // Daylight saving changes only while the day is closed.
  done(plainRequest(ecf::cmd::kDaylightOn));
  EXPECT_TRUE(layer.readInfo()->daylightSaving);
  done(plainRequest(ecf::cmd::kDaylightOff));
  EXPECT_FALSE(simulator.daylightSaving());

  // A fourth rate, the receipt register.
  done(ecf::programRateRequest(static_cast<std::uint8_t>(20 + 3), 2500));
  ASSERT_TRUE(layer.loadTaxTable());
  EXPECT_EQ(layer.ratesProgrammed(), 4u);
  ASSERT_TRUE(layer.findReceiptRegister(true));
  EXPECT_EQ(layer.receiptRegister(), 40);

  // The day opens with its reading X.
  done(ecf::dotRequest(ecf::cmd::kOpenDay));
  done(ecf::endRequest(ecf::cmd::kEndReadingX, settings.linhasEntreCupons));
  day.terminalOpen = true;
  EXPECT_EQ(layer.readOpeningDate(), "20261217");
  EXPECT_EQ(value(ecf::cmd::kStartValue, 3, false), 1);
  EXPECT_TRUE(layer.readDocStation()->identificationAllowed());

  // A coupon: three items, a discount on the last, the second cancelled,
  // a discount on the subtotal, two payments, footer lines.
  sellCoupon();
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kDocumentTotal, std::nullopt), 16.0);
  done(ecf::subtotalDiscountRequest(0.5, std::string(34, '-')));
  done(ecf::totalCouponRequest(""));
  done(ecf::paymentRequest(layer.mapPayment(0, 0), 10));
  done(ecf::paymentRequest(61, 10));
  done(plainRequest(ecf::cmd::kEndPayments));
  done(ecf::afterPaymentsRequest());
  EXPECT_EQ(layer.alignLine("Obrigado, volte sempre", IMP_CENTRALIZA | IMP_FIMLINHA),
            ExecResult::kDone);
  done(ecf::endRequest(ecf::cmd::kEndCoupon, settings.linhasEntreCupons));
  EXPECT_EQ(layer.printHeader(), ExecResult::kDone);
  EXPECT_TRUE(wasPrinted("TOTAL R$ 15,50"));
  EXPECT_TRUE(wasPrinted("TROCO 4,50"));
  EXPECT_TRUE(wasPrinted("002 0000102 FEIJAO T@TAL 1,500KG X 4,00 6,00"));
  EXPECT_TRUE(wasPrinted("003 7891000100103 OLEO 1,000UN X 10,00 10,00"));

  // Its linked receipt.
  done(ecf::openNonFiscalRequest(1, ""));
  EXPECT_EQ(layer.alignLine("CARTAO 1234", IMP_FIMLINHA), ExecResult::kDone);
  done(ecf::endRequest(ecf::cmd::kEndNonFiscal, 2));
  refused(ecf::openNonFiscalRequest(1, ""), 143);

  // A receipt of payment on the receipt register, and its linked receipt.
  done(ecf::openNonFiscalRequest(0, layer.identificationLine(false)));
  done(ecf::nonFiscalAmountRequest(layer.receiptRegister(), '0', 25.3, "FATURA 77"));
  done(ecf::totalCouponRequest(""));
  done(ecf::paymentRequest(60, 25.3));
  done(plainRequest(ecf::cmd::kEndPayments));
  done(ecf::afterPaymentsRequest());
  done(ecf::endRequest(ecf::cmd::kEndNonFiscal, 2));
  done(ecf::openNonFiscalRequest(2, ""));
  done(ecf::endRequest(ecf::cmd::kEndNonFiscal, 2));
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 40), 25.3);

  // A second coupon, closed, then cancelled as the last coupon.
  sellCoupon();
  done(ecf::totalCouponRequest(""));
  done(ecf::paymentRequest(60, 20));
  done(plainRequest(ecf::cmd::kEndPayments));
  done(ecf::afterPaymentsRequest());
  done(ecf::endRequest(ecf::cmd::kEndCoupon, 2));
  done(plainRequest(ecf::cmd::kCancelLastCoupon));
  EXPECT_TRUE(wasPrinted("CUPOM FISCAL CANCELADO -16,00"));

  // A third one cancelled while open.
  sellCoupon();
  done(ecf::endRequest(ecf::cmd::kCancelCoupon, 2));
  EXPECT_EQ(simulator.docState(), sim::kDocNone);

  // The identification document, ended either way.
  done(ecf::textRequest(ecf::cmd::kIdentification, layer.identificationLine(true)));
  done(ecf::endRequest(ecf::cmd::kEndIdentification, 2));
  done(ecf::textRequest(ecf::cmd::kIdentification, layer.identificationLine(true)));
  done(ecf::endRequest(ecf::cmd::kStatus, 2));

  // Readings.
  done(ecf::dotRequest(ecf::cmd::kReadingX));
  EXPECT_EQ(layer.alignLine("MOVIMENTO", IMP_FIMLINHA), ExecResult::kDone);
  EXPECT_EQ(layer.alignLine("---------", IMP_FIMLINHA), ExecResult::kDone);
  EXPECT_EQ(layer.endReport(ecf::cmd::kEndReadingX), ExecResult::kDone);
  done(ecf::memoryReadingRequest("01122026", "31122026"));
  EXPECT_EQ(layer.endReport(ecf::cmd::kEndMemoryReading), ExecResult::kDone);

  // Registers of the day.
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 1), 69.0);  // three coupons of 23,00
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 7), 50.0);  // 6 + (6 + 16) + (6 + 16)
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 8), 3.5);   // 1,50 + 1,00 + 1,00
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 20), 7.0);  // only the first coupon's
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 21), 9.0);
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kTaxAmount, 20), 1.26);
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kTaxAmount, 21), 1.08);
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kStartValue, 1), 0.0);

  // A cheque on the document station.
  done(ecf::selectStationRequest('6'));
  done(plainRequest(ecf::cmd::kPrepareCheque));
  simulator.insertDocument(true);
  EXPECT_EQ(layer.documentInserted(), true);
  ecf::Cheque cheque;
  cheque.amount = 150.75;
  cheque.city = "CAMPINAS";
  cheque.day = 17;
  cheque.month = 12;
  cheque.year = 2026;
  cheque.payee = "MERCADO";
  done(ecf::printChequeRequest(cheque));
  EXPECT_TRUE(wasPrinted("CHEQUE 150,75 MERCADO CAMPINAS 17122026"));
  done(plainRequest(ecf::cmd::kReleaseDocument));
  EXPECT_EQ(layer.documentInserted(), false);
  done(ecf::selectStationRequest('2'));

  // Spacing, cliché, drawer.
  done(ecf::lineSpacingRequest(9));
  done(plainRequest(ecf::cmd::kCliche));
  EXPECT_EQ(layer.drawerClosed(), true);
  done(plainRequest(ecf::cmd::kOpenDrawer));
  EXPECT_EQ(layer.drawerClosed(), false);
  simulator.closeDrawer();
  EXPECT_EQ(layer.drawerClosed(), true);

  // A printer locked after 30 days unused, released with today's date.
  simulator.setUnusedLock(true);
  refused(ecf::dotRequest(ecf::cmd::kReadingX), 15);
  refused(ecf::releaseUnusedRequest("16122026"), 34);
  done(ecf::releaseUnusedRequest("17122026"));
  done(ecf::dotRequest(ecf::cmd::kReadingX));
  done(ecf::endRequest(ecf::cmd::kEndReadingX, 2));

  // The reduction closes the day; sales wait for tomorrow.
  done(ecf::dotRequest(ecf::cmd::kReductionZ));
  done(ecf::endRequest(ecf::cmd::kEndReductionZ, 2));
  EXPECT_EQ(value(ecf::cmd::kRegisterValue, 4, false), 1);
  EXPECT_TRUE(layer.readPaperDay()->salesOver);
  EXPECT_TRUE(layer.readFlags()->postReduction);
  EXPECT_TRUE(layer.readInfo()->reductionDone);
  refused(ecf::textRequest(ecf::cmd::kOpenCoupon, ""), 82);
  refused(ecf::dotRequest(ecf::cmd::kOpenDay), 53);
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 7), 0.0);
  EXPECT_DOUBLE_EQ(value(ecf::cmd::kRegisterValue, 1), 69.0);

  // Every command of the printer was taken at least once.
  std::set<int> taken;
  for (const auto& block : simulator.received()) {
    if (block.reply == 0x06) taken.insert(block.command);
  }
  const std::set<int> table = {
      1,   2,   3,   4,   5,   6,   7,   8,   10,  15,  21,  24,  25,  32,  33,  34,  36,  70,  71,
      72,  75,  79,  95,  96,  97,  104, 130, 133, 135, 136, 138, 139, 140, 141, 142, 147, 153, 154,
      155, 156, 157, 158, 159, 160, 161, 162, 163, 165, 169, 178, 180, 185, 188, 189, 193, 198};
  std::vector<int> missing;
  std::set_difference(table.begin(), table.end(), taken.begin(), taken.end(),
                      std::back_inserter(missing));
  EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? 0 : missing[0]);
  EXPECT_EQ(simulator.repeatsAcknowledged(), 0u);
}

TEST_F(FiscalDayTest, TheNextDayOpensAfterTheReduction) {
  openDay();
  done(ecf::dotRequest(ecf::cmd::kReductionZ));
  done(ecf::endRequest(ecf::cmd::kEndReductionZ, 2));
  clock.setWall({2026, 12, 18, 8, 0, 0, 0, 5});
  EXPECT_FALSE(layer.readPaperDay()->salesOver);
  EXPECT_FALSE(layer.reductionDue());
  done(ecf::dotRequest(ecf::cmd::kOpenDay));
  done(ecf::endRequest(ecf::cmd::kEndReadingX, 2));
  EXPECT_EQ(layer.readInfo()->fiscalDate, "18122026");
  done(ecf::memoryReadingRequest("17122026", "17122026"));
  EXPECT_TRUE(wasPrinted("CRZ 1 17122026 GT 0,00"));
}

TEST_F(FiscalDayTest, SalesAreRefusedOnceTheReductionIsDue) {
  openDay();
  clock.setWall({2026, 12, 18, 3, 0, 0, 0, 5});
  refused(ecf::textRequest(ecf::cmd::kOpenCoupon, ""), 52);
  EXPECT_TRUE(layer.reductionDue());
  done(ecf::dotRequest(ecf::cmd::kReductionZ));
  done(ecf::endRequest(ecf::cmd::kEndReductionZ, 2));
  done(ecf::dotRequest(ecf::cmd::kOpenDay));
}

TEST_F(FiscalDayTest, APrinterWithoutPaperRefusesToPrint) {
  openDay();
  simulator.setPaperLow(true);
  EXPECT_TRUE(layer.readPaperDay()->paperLow);
  simulator.setPaperOut(true);
  refused(ecf::textRequest(ecf::cmd::kOpenCoupon, ""), 35);
  simulator.setPaperOut(false);
  done(ecf::textRequest(ecf::cmd::kOpenCoupon, ""), ecf::QueueWait::kNo);
}

TEST_F(FiscalDayTest, TheCouponStepsComeInTheirOrder) {
  openDay();
  done(ecf::textRequest(ecf::cmd::kOpenCoupon, ""), ecf::QueueWait::kNo);
  refused(ecf::totalCouponRequest(""), 74);
  refused(ecf::paymentRequest(60, 1), 54);
  done(ecf::sellItemRequest({.taxRegister = 12,
                             .code = "1",
                             .description = "PAO",
                             .quantity = 1,
                             .unit = "UN",
                             .unitPrice = 2}));
  refused(ecf::itemDiscountRequest(1, 2), 96);
  refused(ecf::cancelItemRequest(5), 93);
  refused(ecf::subtotalDiscountRequest(2, ""), 76);
  refused(ecf::printLineRequest("TEXTO"), 40);
  refused(ecf::endRequest(ecf::cmd::kEndCoupon, 2), 85);
  done(ecf::totalCouponRequest(""));
  refused(ecf::sellItemRequest({.taxRegister = 12,
                                .code = "1",
                                .description = "PAO",
                                .quantity = 1,
                                .unit = "UN",
                                .unitPrice = 2}),
          55);
  refused(plainRequest(ecf::cmd::kEndPayments), 135);
  done(ecf::paymentRequest(60, 1));
  refused(plainRequest(ecf::cmd::kEndPayments), 133);
  refused(ecf::paymentRequest(90, 1), 141);
  done(ecf::paymentRequest(60, 1));
  done(plainRequest(ecf::cmd::kEndPayments));
  done(ecf::afterPaymentsRequest());
  refused(ecf::printLineRequest("OBRIGADO TOTAL"), 43);
  done(ecf::printLineRequest("OBRIGADO"));
  done(ecf::endRequest(ecf::cmd::kEndCoupon, 2));
}

TEST_F(FiscalDayTest, ACancellationWithNothingToCancelFollowsThePrintersSetting) {
  openDay();
  done(plainRequest(ecf::cmd::kCancelLastCoupon));
  EXPECT_EQ(simulator.value("CANCEL"), 0);
}

}  // namespace
}  // namespace pos4000test
