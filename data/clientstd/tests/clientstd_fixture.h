// clientstd loaded through DriverProc, with a working folder and the store's
// folder where the customer table and the statements live.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "kx/data/testing/customer_tables.h"
#include "kx/data/testing/data_host.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/temp_folder.h"

namespace kx::data {

using testing::Customer;
using testing::DataHost;
using testing::Guarded;
using testing::StatementEntry;

enum : std::uint32_t {
  kFazOper = 0x108,
  kLeExtrato = 0x109,
  kListaExtrato = 0x10C,
  kConsulta = 0x10D,
};

// One statement entry as the front-end hands it over and gets it back.
struct Entry {
  std::string customer{};
  std::int32_t number = 0;
  std::uint8_t operation = 0;
  double balance = 0;
  double value = 0;
  std::string dateTime{};
  std::int32_t coupon = 0;
  std::string operatorCode{};
};

inline void putEntry(Guarded& record, const Entry& e) {
  auto* b = static_cast<std::uint8_t*>(record.data());
  std::memcpy(b + 13, &e.number, 4);
  b[17] = e.operation;
  std::memcpy(b + 30, &e.value, 8);
  std::memset(b + 38, 0, 15);
  std::memcpy(b + 38, e.dateTime.data(), std::min<std::size_t>(e.dateTime.size(), 15));
  std::memcpy(b + 53, &e.coupon, 4);
  std::memset(b + 57, 0, 9);
  std::memcpy(b + 57, e.operatorCode.data(), std::min<std::size_t>(e.operatorCode.size(), 9));
}

inline Entry takeEntry(const Guarded& record) {
  const auto* b = static_cast<const std::uint8_t*>(record.data());
  const auto* c = reinterpret_cast<const char*>(b);
  Entry e;
  e.customer.assign(c + 4, strnlen(c + 4, 9));
  std::memcpy(&e.number, b + 13, 4);
  e.operation = b[17];
  std::int32_t again = 0;
  std::memcpy(&again, b + 18, 4);
  EXPECT_EQ(again, e.number);
  std::memcpy(&e.balance, b + 22, 8);
  std::memcpy(&e.value, b + 30, 8);
  e.dateTime.assign(c + 38, strnlen(c + 38, 15));
  std::memcpy(&e.coupon, b + 53, 4);
  e.operatorCode.assign(c + 57, strnlen(c + 57, 9));
  return e;
}

class ClientStdTest : public ::testing::Test {
 protected:
  ClientStdTest() {
    host = std::make_unique<DataHost>(modulePath());
    EXPECT_TRUE(host->loaded());
    EXPECT_EQ(host->folders(work.windows(), store.windows()), 0);
  }

  static std::string modulePath() {
    return kx::testing::CheckoutFixture::stageFolder() + "/clientstd.d32";
  }

  void* statementObject() {
    void* object = nullptr;
    EXPECT_EQ(host->create(0, &object), 0);
    EXPECT_NE(object, nullptr);
    return object;
  }

  // Posts `e` for `customer`; *number gets the entry number text.
  std::int32_t post(void* object, const std::string& customer, const Entry& e,
                    std::string* number = nullptr) {
    Guarded record("REGEXTRATO", 66);
    putEntry(record, e);
    Guarded text("entry number", 6, 0);
    const std::int32_t result = host->object(kFazOper, object, 0, 0, customer, &record,
                                             reinterpret_cast<DRVPARAM>(text.data()));
    text.check();
    if (number != nullptr) *number = std::string(text.chars(), strnlen(text.chars(), 6));
    return result;
  }

  std::int32_t list(void* object, const std::string& customer, const char* start, Entry* out) {
    Guarded record("REGEXTRATO", 66, 0);
    const std::int32_t result = host->object(kListaExtrato, object, 0, 0, customer, &record,
                                             reinterpret_cast<DRVPARAM>(start));
    if (out != nullptr) *out = takeEntry(record);
    return result;
  }

  std::int32_t readEntry(void* object, const std::string& customer, std::int32_t number,
                         Entry* out) {
    Guarded record("REGEXTRATO", 66, 0);
    std::memcpy(static_cast<std::uint8_t*>(record.data()) + 13, &number, 4);
    const std::int32_t result = host->object(kLeExtrato, object, 0, 0, customer, &record);
    if (out != nullptr && result == 0) *out = takeEntry(record);
    return result;
  }

  // A lookup by index number `index`, with the record at +105 and the
  // statement object at +109 (may be null). The block is laid out byte by
  // byte as the front-end builds it; the object kind at +0 plays no part in
  // a lookup and holds `kind`.
  std::int32_t lookUp(void* object, std::int32_t index, const std::string& key, Guarded* record,
                      std::int32_t kind = kUnrelatedKind) {
    Guarded request("REQDADOS", sizeof(REQDADOS), 0);
    auto* b = static_cast<std::uint8_t*>(request.data());
    std::memcpy(b + 0, &kind, 4);
    std::memcpy(b + 4, &index, 4);
    std::memcpy(b + 8, key.data(), std::min<std::size_t>(key.size(), 84));
    void* out = record != nullptr ? record->data() : nullptr;
    std::memcpy(b + 105, &out, sizeof out);
    std::memcpy(b + 105 + sizeof(void*), &object, sizeof object);
    const std::int32_t result = host->send(kConsulta, reinterpret_cast<DRVPARAM>(b));
    request.check();
    if (record != nullptr) record->check();
    return result;
  }

  // No index number: a lookup that read the kind would find nothing.
  static constexpr std::int32_t kUnrelatedKind = 7;

  std::string statementName(const std::string& file) const { return "extrato/" + file; }

  kx::testing::TempFolder work;
  kx::testing::TempFolder store;
  std::unique_ptr<DataHost> host;
};

inline std::string field(const Guarded& record, std::size_t offset, std::size_t width) {
  const char* c = record.chars() + offset;
  return std::string(c, strnlen(c, width));
}

template <typename T>
T valueAt(const Guarded& record, std::size_t offset) {
  T value{};
  std::memcpy(&value, static_cast<const std::uint8_t*>(record.data()) + offset, sizeof value);
  return value;
}

}  // namespace kx::data
