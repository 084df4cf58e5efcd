// dbfdata loaded through DriverProc, with a working folder and a second
// folder for refreshes, and the table builders of the data tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kx/data/records.h"
#include "kx/data/testing/data_host.h"
#include "kx/data/testing/dbf_tables.h"
#include "kx/kxdb.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/temp_folder.h"

namespace kx::data {

using testing::DataHost;
using testing::DbfProduct;
using testing::DbfSeller;
using testing::DbfUser;
using testing::Guarded;

// The same numbers as the module's own object kinds, repeated because the tests reach it only
// through messages.
enum : std::int32_t { kProducts = 1, kUsers = 2, kSellers = 3, kCustomers = 4 };

class DbfDataTest : public ::testing::Test {
 protected:
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  DbfDataTest() {
    host = std::make_unique<DataHost>(modulePath());
    EXPECT_TRUE(host->loaded());
    EXPECT_EQ(host->folders(work.windows(), store.windows()), 0);
  }

  static std::string modulePath() {
    return kx::testing::CheckoutFixture::stageFolder() + "/dbfdata.d32";
  }

  // Creation must succeed, while the open may be expected to fail. The object is returned either
  // way, so a test can still ask it for its error text.
  void* openObject(std::int32_t kind, std::int32_t expectOpen = 0) {
    void* object = nullptr;
    EXPECT_EQ(host->create(kind, &object), 0);
    EXPECT_EQ(host->object(DrvDADOS_Abre, object), expectOpen);
    return object;
  }

  template <typename Record>
  Record read(void* object, std::int32_t index, std::int32_t position, const std::string& key,
              std::int32_t expect = 0) {
    // The buffer is exactly the record's size, and it is returned even when the read is expected
    // to fail.
    Guarded record("record", sizeof(Record));
    EXPECT_EQ(host->read(object, index, position, key, &record), expect) << key;
    return record.as<Record>();
  }

  std::string errorText(void* object) {
    Guarded text("text", kErrorTextSize, 0);
    EXPECT_EQ(host->object(DrvDADOS_ErroLiteral, object, 0, POS_CHAVE, "", nullptr,
                           reinterpret_cast<DRVPARAM>(text.data())),
              0);
    return text.chars();
  }

  // Members are destroyed in reverse order, so the host goes first and the folders outlive the
  // module that has files open in them.
  kx::testing::TempFolder work;
  kx::testing::TempFolder store;
  std::unique_ptr<DataHost> host;
};

// Fields filled to their full width have no NUL, so the length is bounded by the field's size.
inline std::string text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace kx::data
