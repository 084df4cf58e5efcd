// Reading the printer's records.
#include <gtest/gtest.h>

#include <string>

#include "kx/ecfpos4000/printer_errors.h"
#include "kx/ecfpos4000/records.h"

namespace {

namespace ecf = kx::ecfpos4000;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Records, ModelsAndTheirStations) {
  for (std::uint8_t m : {3, 21, 22}) EXPECT_TRUE(ecf::isThreeStationModel(m)) << +m;
  for (std::uint8_t m : {0, 1, 20, 23, 99}) EXPECT_FALSE(ecf::isThreeStationModel(m)) << +m;
  EXPECT_EQ(ecf::modelText(3), "3E: 3 Estações Modelo II");
  EXPECT_EQ(ecf::modelText(77), "77 (Indeterminado)");
}

TEST(Records, QueueStates) {
  EXPECT_EQ(ecf::decodeQueue(Bytes{0}), ecf::QueueState::kEmpty);
  EXPECT_EQ(ecf::decodeQueue(Bytes{1}), ecf::QueueState::kBusy);
  EXPECT_EQ(ecf::decodeQueue(Bytes{2}), ecf::QueueState::kStuck);
}

TEST(Records, StatusAndPowerStates) {
  const auto status = ecf::decodeStatus(Bytes{21, 43, 130, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(status.power, 21);
  EXPECT_EQ(status.error, 43);
  EXPECT_EQ(status.failedCommand, 130);
  EXPECT_EQ(status.more[7], 8);
  EXPECT_STREQ(ecf::powerStateText(0), "Normal");
  EXPECT_STREQ(ecf::powerStateText(235), "Queda Com Manutenção");
  EXPECT_STREQ(ecf::powerStateText(21), "Queda Com Inicialização");
  EXPECT_STREQ(ecf::powerStateText(9), "Indeterminada");
  // A short record reads as zeros past its end.
  EXPECT_EQ(ecf::decodeStatus(Bytes{0, 5}).failedCommand, 0);
}

TEST(Records, FlagsPaperAndDocument) {
  const auto flags = ecf::decodeFlags(Bytes{0, 1, 1, 0, 1, 0, 1, 0});
  EXPECT_TRUE(flags.fiscal);
  EXPECT_TRUE(flags.postReduction);
  EXPECT_FALSE(flags.user);
  EXPECT_FALSE(flags.daylightSaving);
  const auto paper = ecf::decodePaperDay(Bytes{0, 0, 0, 0, 0, 1, 0, 0});
  EXPECT_TRUE(paper.paperLow);
  EXPECT_FALSE(paper.salesOver);
  for (std::uint8_t s : {2, 14, 15, 16})
    EXPECT_TRUE(ecf::decodeDocState(Bytes{s, 0}).fiscalCoupon());
  for (std::uint8_t s : {3, 4, 5, 6})
    EXPECT_TRUE(ecf::decodeDocState(Bytes{s, 0}).reportLeftOpen());
  EXPECT_FALSE(ecf::decodeDocState(Bytes{7, 0}).reportLeftOpen());
}

TEST(Records, Information) {
  const std::string raw =
      std::string("\x2A\x01") + "01.00" + '\x01' + "17122026" + "0235" + '\x00' + "16122026";
  const auto info = ecf::decodeInfo(bytes(raw));
  EXPECT_EQ(info.checkout, 0x012A);
  EXPECT_EQ(info.version, "01.00");
  EXPECT_TRUE(info.supportedVersion());
  EXPECT_TRUE(info.daylightSaving);
  EXPECT_EQ(info.date, "17122026");
  EXPECT_EQ(info.time, "0235");
  EXPECT_EQ(info.hour(), 2);
  EXPECT_EQ(info.minute(), 35);
  // A record cut inside its time: what is missing reads as 0.
  const auto cut = ecf::decodeInfo(bytes(raw.substr(0, 18)));
  EXPECT_EQ(cut.hour(), 2);
  EXPECT_EQ(cut.minute(), 0);
  EXPECT_FALSE(info.reductionDone);
  EXPECT_EQ(info.fiscalDate, "16122026");
  EXPECT_FALSE(ecf::decodeInfo(bytes(std::string("\0\0"
                                                 "02.00",
                                                 7)))
                   .supportedVersion());
}

TEST(Records, SerialRegisterNameAndTaxRate) {
  const auto serial = ecf::decodeSerial(bytes(std::string("\x01"
                                                          "ABC123") +
                                              '\0'));
  EXPECT_TRUE(serial.defined);
  EXPECT_EQ(serial.text, "ABC123");
  EXPECT_FALSE(ecf::decodeSerial(Bytes{0, 'X'}).defined);

  const auto name = ecf::decodeRegisterName(bytes(std::string("\x2B+0RECEBIMENTO") + '\0'));
  EXPECT_EQ(name.reg, 43);
  EXPECT_TRUE(name.defined);
  EXPECT_EQ(name.name, "RECEBIMENTO");
  EXPECT_FALSE(ecf::decodeRegisterName(Bytes{44, 0, 0, 0}).defined);

  const auto rate =
      ecf::decodeTaxRate(bytes("\x14"
                               "12,34"));
  ASSERT_TRUE(rate);
  EXPECT_EQ(rate->code, 20);
  EXPECT_EQ(rate->percentTimes100, 1234u);
  EXPECT_FALSE(ecf::decodeTaxRate(Bytes{20}));
  EXPECT_FALSE(
      ecf::decodeTaxRate(bytes("\x14"
                               "12,")));
}

TEST(Records, ValuesDrawerDocumentAndOpeningDate) {
  EXPECT_DOUBLE_EQ(ecf::decodeValue(bytes("\x01"
                                          "00000000012345"),
                                    true),
                   12345);
  EXPECT_DOUBLE_EQ(ecf::decodeValue(bytes("00000000000700"), false), 700);
  EXPECT_TRUE(ecf::decodeDrawerClosed(Bytes{0}));
  EXPECT_FALSE(ecf::decodeDrawerClosed(Bytes{1}));
  EXPECT_TRUE(ecf::decodeDocumentInserted(Bytes{1}));
  EXPECT_FALSE(ecf::decodeDocumentInserted(Bytes{2}));
  EXPECT_EQ(ecf::decodeOpeningDate(bytes("\x01"
                                         "05032026")),
            "20260305");
}

const char* errorText(int code) {
  return ecf::kPrinterErrorTexts.find(static_cast<std::uint32_t>(ecf::kErrorTextBaseId + code));
}

TEST(PrinterErrors, TextsOfPrinterAndDriverCodes) {
  EXPECT_STREQ(errorText(1), "Comando Inválido");
  EXPECT_STREQ(errorText(43), "Mensagem TOTAL em Cupom de Venda");
  EXPECT_STREQ(errorText(100), "Erro Realizando LF");
  EXPECT_STREQ(errorText(112), "Problema na Impressão");
  EXPECT_STREQ(errorText(177), "Cheque: primeira linha de extenso em branco");
  EXPECT_STREQ(errorText(235), "Queda de Energia com Zeramento da RAM");
  EXPECT_STREQ(errorText(257), "Falha Comunicação Micro-Impressora");
  EXPECT_STREQ(errorText(259), "Interno - Retorno Invalido");
  EXPECT_EQ(errorText(0), nullptr);
  EXPECT_EQ(errorText(107), nullptr);
  EXPECT_EQ(errorText(260), nullptr);
}

}  // namespace
