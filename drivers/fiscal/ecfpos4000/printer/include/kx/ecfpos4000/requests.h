// The printer's numbered commands and the data each one carries. Every
// builder bounds its fields: texts are cut to their field, amounts that are
// not finite or too wide refuse the whole request (nothing), and no request
// ever holds more than a block can carry.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kx/ecfpos4000/block.h"

namespace kx::ecfpos4000 {

namespace cmd {
enum : std::uint8_t {
  kModel = 1,
  kQueue = 2,
  kStatus = 3,  // with one data byte: ends the document left in state 3
  kFlags = 4,
  kPaperDay = 5,
  kDocState = 6,
  kClearStatus = 7,
  kCancelLastCoupon = 8,
  kInfo = 10,
  kDocStation = 15,
  kSerial = 21,
  kDaylightOn = 24,
  kDaylightOff = 25,
  kDefineRegister = 32,
  kRegisterName = 33,
  kProgramRate = 34,
  kTaxRate = 36,
  kPrepareCheque = 70,
  kReleaseDocument = 71,
  kDocumentInserted = 72,
  kLineSpacing = 75,
  kSelectStation = 79,
  kOpenDrawer = 95,
  kDrawer = 96,
  kReleaseUnused = 97,
  kPrintCheque = 104,
  kPrintLine = 130,
  kRegisterValue = 133,
  kStartValue = 135,
  kTaxAmount = 136,
  kDocumentTotal = 138,
  kOpeningDate = 139,
  kCliche = 140,
  kOpenCoupon = 141,
  kEndCoupon = 142,
  kSubtotalDiscount = 147,
  kTotalCoupon = 153,
  kCancelCoupon = 154,
  kIdentification = 155,
  kEndIdentification = 156,
  kOpenNonFiscal = 157,
  kEndNonFiscal = 158,
  kNonFiscalAmount = 159,
  kReadingX = 160,
  kEndReadingX = 161,
  kReductionZ = 162,
  kEndReductionZ = 163,
  kMemoryReading = 165,
  kEndMemoryReading = 169,
  kItemDiscount = 178,
  kCancelItem = 180,
  kPayment = 185,
  kEndPayments = 188,
  kAfterPayments = 189,
  kSellItem = 193,
  kOpenDay = 198,
};
}  // namespace cmd

// Whether blocks of this command carry the block counter.
bool carriesCounter(std::uint8_t command);

struct Request {
  std::uint8_t command = 0;
  bool counter = false;
  Bytes data;
};

// Field widths.
inline constexpr std::size_t kLineColumns = 48;  // a printed line
inline constexpr std::size_t kRegisterNameSize = 20;
inline constexpr std::size_t kUnitSize = 2;
inline constexpr std::size_t kChequeLayoutSize = 29;
inline constexpr std::size_t kCitySize = 20;
inline constexpr std::size_t kPayeeSize = 40;
inline constexpr unsigned kMaxRatePercent = 9999;  // "%02u,%02u"

// A command without data, or with data the caller laid out.
Request plainRequest(std::uint8_t command, Bytes data = {});

// Queries with an index.
Request registerNameRequest(std::uint8_t reg);
Request taxRateRequest(std::uint8_t index);
Request valueRequest(std::uint8_t command, std::uint8_t index);  // 133, 135, 136

// The lines fed after a document, as the ending commands carry them.
Request endRequest(std::uint8_t command, int lines);  // 3, 142, 154, 156, 158, 161, 163, 169

Request clearStatusRequest();
Request lineSpacingRequest(int spacing);
Request selectStationRequest(char station);  // '2' receipt, '6' document
std::optional<Request> defineRegisterRequest(std::uint8_t reg, std::string_view name);
std::optional<Request> programRateRequest(std::uint8_t index, unsigned percentTimes100);
std::optional<Request> releaseUnusedRequest(std::string_view ddmmyyyy);
// A printed line: the text (cut to 48 columns), CR LF, NUL.
Request printLineRequest(std::string_view text);
// "." reports: reading X, reduction Z, the day opening.
Request dotRequest(std::uint8_t command);
std::optional<Request> memoryReadingRequest(std::string_view fromDdmmyyyy,
                                            std::string_view toDdmmyyyy);
// Texts that head a document: coupon, identification (cut to a line).
Request textRequest(std::uint8_t command, std::string_view text);
Request openNonFiscalRequest(std::uint8_t reg, std::string_view text);
std::optional<Request> nonFiscalAmountRequest(std::uint8_t reg, std::uint8_t type, double amount,
                                              std::string_view text);
std::optional<Request> subtotalDiscountRequest(double amount, std::string_view line);
Request totalCouponRequest(std::string_view line);
std::optional<Request> itemDiscountRequest(std::uint16_t item, double amount);
Request cancelItemRequest(std::uint16_t item);
std::optional<Request> paymentRequest(std::uint8_t reg, double amount);
Request afterPaymentsRequest();

struct SaleItem {
  std::uint8_t taxRegister = 0;
  std::string_view code;         // the code to print (EAN or product code)
  bool longCode = false;         // 13 digits, else 7
  std::string_view description;  // masked by the caller
  bool threeStations = false;
  double quantity = 0;
  std::string_view unit;
  double unitPrice = 0;
};
std::optional<Request> sellItemRequest(const SaleItem& item);
// The description field of an item line for this code and model.
std::size_t itemDescriptionWidth(bool longCode, bool threeStations);

struct Cheque {
  std::array<std::uint8_t, kChequeLayoutSize> layout{};
  double amount = 0;
  std::string_view city;
  int day = 0, month = 0, year = 0;
  std::string_view payee;
};
std::optional<Request> printChequeRequest(const Cheque& cheque);

}  // namespace kx::ecfpos4000
