#include "kx/ecfpos4000/requests.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kx/ecfpos4000/fields.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecfpos4000 {
namespace {

void put(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void putText(Bytes& out, std::string_view text) {
  put(out, text);
  out.push_back(0);
}

void putWord(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A block holds what fits its length byte; a request that would not is refused.
std::optional<Request> fitting(Request request) {
  if (request.data.size() > maxBlockData(request.counter)) return std::nullopt;
  return request;
}

std::uint8_t linesByte(int lines) { return static_cast<std::uint8_t>(std::clamp(lines, 0, 255)); }

// The code right-aligned in its digits with '0'; a longer code keeps its first digits.
std::string zeroPadded(std::string_view code, std::size_t width) {
  const std::string cut = fieldText(code, width);
  char padded[32] = {};
  KXAUX_ColocaZerosEsquerda(padded, cut.c_str(), static_cast<std::int32_t>(width));
  return padded;
}

}  // namespace

bool carriesCounter(std::uint8_t command) {
  return command > cmd::kInfo && command != cmd::kDocStation;
}

Request plainRequest(std::uint8_t command, Bytes data) {
  return Request{command, carriesCounter(command), std::move(data)};
}

Request registerNameRequest(std::uint8_t reg) { return plainRequest(cmd::kRegisterName, {reg}); }
Request taxRateRequest(std::uint8_t index) { return plainRequest(cmd::kTaxRate, {index}); }
Request valueRequest(std::uint8_t command, std::uint8_t index) {
  return plainRequest(command, {index});
}

Request endRequest(std::uint8_t command, int lines) {
  return plainRequest(command, {linesByte(lines)});
}

Request clearStatusRequest() { return plainRequest(cmd::kClearStatus, {0}); }

Request lineSpacingRequest(int spacing) {
  return plainRequest(cmd::kLineSpacing, {'2', linesByte(spacing)});
}

Request selectStationRequest(char station) {
  return plainRequest(cmd::kSelectStation, {static_cast<std::uint8_t>(station)});
}

std::optional<Request> defineRegisterRequest(std::uint8_t reg, std::string_view name) {
  Bytes data{reg, '+', '0'};
  putText(data, fieldText(name, kRegisterNameSize));
  return fitting(plainRequest(cmd::kDefineRegister, std::move(data)));
}

std::optional<Request> programRateRequest(std::uint8_t index, unsigned percentTimes100) {
  if (percentTimes100 > kMaxRatePercent) return std::nullopt;
  char text[8];
  std::snprintf(text, sizeof text, "%02u,%02u", percentTimes100 / 100, percentTimes100 % 100);
  Bytes data{index};
  putText(data, text);
  return plainRequest(cmd::kProgramRate, std::move(data));
}

std::optional<Request> releaseUnusedRequest(std::string_view ddmmyyyy) {
  if (ddmmyyyy.size() != 8) return std::nullopt;
  Bytes data;
  put(data, ddmmyyyy);  // the date goes without a NUL
  return plainRequest(cmd::kReleaseUnused, std::move(data));
}

Request printLineRequest(std::string_view text) {
  Bytes data;
  put(data, fieldText(text, kLineColumns));
  put(data, "\r\n");
  data.push_back(0);
  return plainRequest(cmd::kPrintLine, std::move(data));
}

Request dotRequest(std::uint8_t command) {
  Bytes data;
  putText(data, ".");
  return plainRequest(command, std::move(data));
}

std::optional<Request> memoryReadingRequest(std::string_view fromDdmmyyyy,
                                            std::string_view toDdmmyyyy) {
  if (fromDdmmyyyy.size() != 8 || toDdmmyyyy.size() != 8) return std::nullopt;
  Bytes data;
  put(data, fromDdmmyyyy);
  putText(data, toDdmmyyyy);
  return plainRequest(cmd::kMemoryReading, std::move(data));
}

Request textRequest(std::uint8_t command, std::string_view text) {
  Bytes data;
  putText(data, fieldText(text, kLineColumns));
  return plainRequest(command, std::move(data));
}

Request openNonFiscalRequest(std::uint8_t reg, std::string_view text) {
  Bytes data{reg};
  putText(data, fieldText(text, kLineColumns));
  return plainRequest(cmd::kOpenNonFiscal, std::move(data));
}

std::optional<Request> nonFiscalAmountRequest(std::uint8_t reg, std::uint8_t type, double amount,
                                              std::string_view text) {
  const auto value = amountText(amount, 2);
  if (!value) return std::nullopt;
  Bytes data{reg, type};
  putText(data, *value);
  putText(data, fieldText(text, kLineColumns));
  return fitting(plainRequest(cmd::kNonFiscalAmount, std::move(data)));
}

std::optional<Request> subtotalDiscountRequest(double amount, std::string_view line) {
  const auto value = amountText(amount, 2);
  if (!value) return std::nullopt;
  Bytes data;
  putText(data, *value);
  putText(data, fieldText(line, kLineColumns));
  return fitting(plainRequest(cmd::kSubtotalDiscount, std::move(data)));
}

Request totalCouponRequest(std::string_view line) { return textRequest(cmd::kTotalCoupon, line); }

std::optional<Request> itemDiscountRequest(std::uint16_t item, double amount) {
  const auto value = amountText(amount, 2);
  if (!value) return std::nullopt;
  Bytes data;
  putWord(data, item);
  putText(data, *value);
  return plainRequest(cmd::kItemDiscount, std::move(data));
}

Request cancelItemRequest(std::uint16_t item) {
  Bytes data;
  putWord(data, item);
  data.push_back(0);
  return plainRequest(cmd::kCancelItem, std::move(data));
}

std::optional<Request> paymentRequest(std::uint8_t reg, double amount) {
  const auto value = amountText(amount, 2);
  if (!value) return std::nullopt;
  Bytes data{reg};
  putText(data, *value);
  return plainRequest(cmd::kPayment, std::move(data));
}

Request afterPaymentsRequest() { return plainRequest(cmd::kAfterPayments, {'O'}); }

std::size_t itemDescriptionWidth(bool longCode, bool threeStations) {
  if (threeStations) return longCode ? 18 : 24;
  return longCode ? 23 : 29;
}

std::optional<Request> sellItemRequest(const SaleItem& item) {
  const auto quantity = amountText(item.quantity, 3);
  const auto price = amountText(item.unitPrice, 2);
  if (!quantity || !price) return std::nullopt;
  Bytes data{item.taxRegister};
  putText(data, zeroPadded(item.code, item.longCode ? 13 : 7));
  putText(data,
          fieldText(item.description, itemDescriptionWidth(item.longCode, item.threeStations)));
  data.push_back(0);
  putText(data, *quantity);
  putText(data, fieldText(item.unit, kUnitSize));
  putText(data, *price);
  return fitting(plainRequest(cmd::kSellItem, std::move(data)));
}

std::optional<Request> printChequeRequest(const Cheque& cheque) {
  const auto amount = amountText(cheque.amount, 2);
  if (!amount) return std::nullopt;
  if (cheque.day < 0 || cheque.day > 99 || cheque.month < 0 || cheque.month > 99 ||
      cheque.year < 0 || cheque.year > 9999) {
    return std::nullopt;
  }
  char date[16];
  std::snprintf(date, sizeof date, "%02d%02d%04d", cheque.day, cheque.month, cheque.year);
  Bytes data(cheque.layout.begin(), cheque.layout.end());
  putText(data, *amount);
  putText(data, fieldText(cheque.city, kCitySize));
  putText(data, date);
  putText(data, fieldText(cheque.payee, kPayeeSize));
  data.push_back(0);
  data.push_back(0);
  data.push_back('#');
  return fitting(plainRequest(cmd::kPrintCheque, std::move(data)));
}

}  // namespace kx::ecfpos4000
