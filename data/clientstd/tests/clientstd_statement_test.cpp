// Postings, listings and reads of a customer's statement.
#include "clientstd_fixture.h"

namespace kx::data {
namespace {

// The posting answers a zero-based number text ("00000"), while reads count from 1, so the same
// entry is read back as number 1. The customer's code is padded to eight digits for the file name:
// "0042" gives 00000042.ext.
TEST_F(ClientStdTest, FirstPostingCreatesTheStatementAndNumbersItZero) {
  void* object = statementObject();
  EXPECT_TRUE(store.exists("extrato"));
  std::string number;
  Entry sale{.operation = 1,
             .value = 10.005,
             .dateTime = "20261217153000",
             .coupon = 77,
             .operatorCode = "12"};
  ASSERT_EQ(post(object, "0042", sale, &number), 0);
  EXPECT_EQ(number, "00000");
  EXPECT_TRUE(store.exists("extrato/00000042.ext"));

  Entry read;
  ASSERT_EQ(readEntry(object, "0042", 1, &read), 0);
  // The customer comes back as the request wrote it, "0042", not in the padded form of the file
  // name.
  EXPECT_EQ(read.customer, "0042");
  EXPECT_EQ(read.number, 1);
  EXPECT_EQ(read.operation, 1);
  // Only the balance is rounded to two decimals, 10.005 becoming 10.01. The value is stored as it
  // was posted, which the next check pins down.
  EXPECT_DOUBLE_EQ(read.balance, 10.01);
  EXPECT_DOUBLE_EQ(read.value, 10.005);
  EXPECT_EQ(read.dateTime, "20261217153000");
  EXPECT_EQ(read.coupon, 77);
  EXPECT_EQ(read.operatorCode, "12");
}

// Each balance is the one before it plus the value, rounded at every posting. 100 - 30.125 =
// 69.875 gives 69.88, adding 0.004 gives 69.884 and so 69.88 again, and taking off 100 gives
// -30.12.
TEST_F(ClientStdTest, PostingsChainTheBalanceRoundedHalfAwayFromZero) {
  void* object = statementObject();
  const struct {
    double value;
    double balance;
    const char* number;
  } cases[] = {{100.0, 100.0, "00000"},
               {-30.125, 69.88, "00001"},
               {0.004, 69.88, "00002"},
               {-100.0, -30.12, "00003"}};
  for (const auto& c : cases) {
    std::string number;
    ASSERT_EQ(post(object, "7", {.value = c.value, .dateTime = "20261217"}, &number), 0);
    EXPECT_EQ(number, c.number);
  }
  // Read back only after all four postings, so a later posting that disturbed an earlier entry
  // would show here. Entry n matches cases[n - 1].
  for (std::int32_t n = 1; n <= 4; ++n) {
    Entry read;
    ASSERT_EQ(readEntry(object, "7", n, &read), 0) << n;
    EXPECT_NEAR(read.balance, cases[n - 1].balance, 1e-9) << n;
  }
  // One past the last entry is refused with -11, the same result as a number below 1.
  EXPECT_EQ(readEntry(object, "7", 5, nullptr), -11);
}

TEST_F(ClientStdTest, ReadOfEntryZeroOrBelowIsRefusedWithoutReading) {
  void* object = statementObject();
  // With one live entry in the statement, the refusals below come from the number asked for and
  // not from an empty statement.
  ASSERT_EQ(post(object, "7", {.value = 5, .dateTime = "20261217"}), 0);
  for (std::int32_t n : {0, -1, INT32_MIN}) EXPECT_EQ(readEntry(object, "7", n, nullptr), -11) << n;
}

// A start date begins a listing and gives its first entry; a null start text continues it. Entries
// come in posting order, not date order, and keep their own numbers when earlier ones are left
// out.
TEST_F(ClientStdTest, ListingGivesOnlyEntriesFromTheStartDateOn) {
  void* object = statementObject();
  // The dates are out of order on purpose. Only entry 1 lies before 20261210; entry 3, on that
  // very day at 11:00, still counts as on or after it, and entry 4 has a date without a time.
  for (const char* date : {"20261201090000", "20261215100000", "20261210110000", "20261216"}) {
    ASSERT_EQ(post(object, "9", {.value = 1, .dateTime = date}), 0);
  }
  Entry e;
  ASSERT_EQ(list(object, "9", "20261210", &e), 0);
  EXPECT_EQ(e.number, 2);
  EXPECT_EQ(e.dateTime, "20261215100000");
  ASSERT_EQ(list(object, "9", nullptr, &e), 0);
  EXPECT_EQ(e.number, 3);
  ASSERT_EQ(list(object, "9", nullptr, &e), 0);
  EXPECT_EQ(e.number, 4);
  // The balance is the stored one, so it includes the entry the listing left out: four postings of
  // 1 make 4.
  EXPECT_DOUBLE_EQ(e.balance, 4.0);
  EXPECT_EQ(list(object, "9", nullptr, &e), -11);
  // After its end the listing is over, not restarted.
  EXPECT_EQ(list(object, "9", nullptr, &e), -11);
  // An empty start text does nothing.
  EXPECT_EQ(list(object, "9", "", nullptr), 0);
  // The empty start text answered 0 but began no new listing, so continuing still finds the end.
  EXPECT_EQ(list(object, "9", nullptr, nullptr), -11);
}

// A statement written by the test builder is continued like one the module made itself: after two
// entries the next is numbered 00002, and its balance goes on from the last stored one, 5 + 1 = 6.
TEST_F(ClientStdTest, StatementsOfTheBuilderAreListed) {
  store.makeFolder("extrato");
  ASSERT_EQ(testing::writeStatement(store.windows(), "15",
                                    {{.balance = 3, .value = 3, .dateTime = "20260101"},
                                     {.balance = 5, .value = 2, .dateTime = "20260102"}}),
            0);
  void* object = statementObject();
  std::string number;
  ASSERT_EQ(post(object, "15", {.value = 1, .dateTime = "20260103"}, &number), 0);
  EXPECT_EQ(number, "00002");
  Entry e;
  ASSERT_EQ(readEntry(object, "15", 3, &e), 0);
  EXPECT_DOUBLE_EQ(e.balance, 6.0);
}

// A deleted entry keeps its record number: the entries after it are still
// listed and read under their own numbers.
TEST_F(ClientStdTest, DeletedEntriesAreSkippedNotTheEnd) {
  store.makeFolder("extrato");
  ASSERT_EQ(
      testing::writeStatement(store.windows(), "15",
                              {{.balance = 3, .value = 3, .dateTime = "20260101"},
                               {.balance = 5, .value = 2, .dateTime = "20260102"},
                               {.balance = 5, .value = 0, .dateTime = "20260103", .deleted = true},
                               {.balance = 12, .value = 7, .dateTime = "20260104"}}),
      0);
  void* object = statementObject();
  Entry e;
  // Entry 1 is dated before the start, so the listing opens at entry 2. The next call passes over
  // deleted entry 3 and gives 4.
  ASSERT_EQ(list(object, "15", "20260102", &e), 0);
  EXPECT_EQ(e.number, 2);
  ASSERT_EQ(list(object, "15", nullptr, &e), 0);
  EXPECT_EQ(e.number, 4);
  EXPECT_EQ(e.dateTime, "20260104");
  EXPECT_EQ(list(object, "15", nullptr, &e), -11);

  // Reading the deleted entry's number gives the next live one.
  const struct {
    std::int32_t wanted;
    std::int32_t result;
    std::int32_t number;
    double balance;
  } reads[] = {{2, 0, 2, 5}, {3, 0, 4, 12}, {4, 0, 4, 12}, {5, -11, 0, 0}};
  for (const auto& r : reads) {
    Entry read;
    ASSERT_EQ(readEntry(object, "15", r.wanted, &read), r.result) << r.wanted;
    // A refused read leaves nothing to compare.
    if (r.result != 0) continue;
    EXPECT_EQ(read.number, r.number) << r.wanted;
    EXPECT_DOUBLE_EQ(read.balance, r.balance) << r.wanted;
  }
}

// The listing echoes the request's customer text in all nine characters of
// its field.
TEST_F(ClientStdTest, NineCharacterCustomerCodeIsEchoedWhole) {
  void* object = statementObject();
  // Nine characters are accepted here because the number they spell, 12345, fits the eight digits
  // of the file name.
  ASSERT_EQ(post(object, "000012345", {.value = 4, .dateTime = "20261217"}), 0);
  EXPECT_TRUE(store.exists("extrato/00012345.ext"));
  // The request is made directly, not through list(), so the raw bytes of the record can be
  // checked.
  Guarded record("REGEXTRATO", 66, 0);
  ASSERT_EQ(host->object(kListaExtrato, object, 0, 0, "000012345", &record,
                         reinterpret_cast<DRVPARAM>("00000000")),
            0);
  EXPECT_EQ(std::string(record.chars() + 4, 9), "000012345");
  // The customer's text starts at byte 4 and takes nine, so byte 13 follows it directly. It holds
  // 1 and not a NUL, which means a reader must bound the text by its length.
  EXPECT_EQ(record.chars()[13], 1);
  Entry read;
  ASSERT_EQ(readEntry(object, "000012345", 1, &read), 0);
  EXPECT_EQ(read.customer, "000012345");
}

// The address of a plain int stands in for an object the module never made. Each message must
// answer its own failure result, and the same one again when it is sent with no object at all.
TEST_F(ClientStdTest, ObjectMessagesWithoutOurObject) {
  int notOurs = 0;
  const struct {
    std::uint32_t message;
    std::int32_t result;
  } cases[] = {{kFazOper, -4}, {kLeExtrato, -11}, {kListaExtrato, -11}, {0x10B, -12},
               {0x103, -12},   {0x104, -1},       {0x107, -1},          {0x10A, 0}};
  for (const auto& c : cases) {
    Guarded record("record", 66, 0);
    Guarded text("text", 128, 0);
    EXPECT_EQ(host->object(c.message, &notOurs, 0, 0, "1", &record,
                           reinterpret_cast<DRVPARAM>(text.data())),
              c.result)
        << std::hex << c.message;
    EXPECT_EQ(host->send(c.message, 0, 0), c.message == 0x10A ? 0 : c.result) << c.message;
  }
}

// A null record makes each request fail with its usual result, and the refused posting must not
// leave a statement file behind. The number text is optional, so leaving it out does not stop a
// posting.
TEST_F(ClientStdTest, NullRecordOrTextNeverCrashesAndWritesNothing) {
  void* object = statementObject();
  Guarded text("entry number", 6, 0);
  EXPECT_EQ(
      host->object(kFazOper, object, 0, 0, "3", nullptr, reinterpret_cast<DRVPARAM>(text.data())),
      -4);
  EXPECT_FALSE(store.exists("extrato/00000003.ext"));
  // The refused posting must leave the caller's number text as it was, still filled with zeros.
  EXPECT_TRUE(text.untouched(0));
  EXPECT_EQ(host->object(kLeExtrato, object, 0, 0, "3", nullptr), -11);
  EXPECT_EQ(host->object(kListaExtrato, object, 0, 0, "3", nullptr,
                         reinterpret_cast<DRVPARAM>("20260101")),
            -11);
  EXPECT_EQ(host->object(0x10B, object, 0, 0, "", nullptr, 0), -12);
  // A posting without the number text still posts.
  Guarded record("REGEXTRATO", 66);
  putEntry(record, {.value = 2, .dateTime = "20260101"});
  EXPECT_EQ(host->object(kFazOper, object, 0, 0, "3", &record, 0), 0);
  Entry e;
  EXPECT_EQ(readEntry(object, "3", 1, &e), 0);
}

TEST_F(ClientStdTest, ErrorTextComesFromTheStatementObject) {
  void* object = statementObject();
  // Customer 5 has no statement, so this read fails and gives the object an error to report.
  EXPECT_EQ(readEntry(object, "5", 1, nullptr), -11);
  Guarded text("text", 128, 0);
  EXPECT_EQ(host->object(0x10B, object, 0, 0, "", nullptr, reinterpret_cast<DRVPARAM>(text.data())),
            0);
  // A length above 0 and below 128 shows that the text is not empty and that its NUL lies within
  // the buffer.
  EXPECT_GT(strnlen(text.chars(), 128), 0u);
  EXPECT_LT(strnlen(text.chars(), 128), 128u);
}

TEST_F(ClientStdTest, DestroyedObjectIsNoLongerAnswered) {
  void* object = statementObject();
  Guarded request("REQDADOS", sizeof(REQDADOS), 0);
  // The object to destroy travels inside the request's Objeto field, not as a parameter of its
  // own.
  static_cast<REQDADOS*>(request.data())->Objeto = object;
  EXPECT_EQ(host->send(0x103, reinterpret_cast<DRVPARAM>(request.data())), 0);
  // The old pointer is now answered like a foreign one, with a posting's -4.
  EXPECT_EQ(post(object, "1", {.value = 1}), -4);
}

// Twenty objects may live at once; the next creation is refused with -4.
TEST_F(ClientStdTest, TwentyObjectsThenTheTableIsFull) {
  for (int i = 0; i < 20; ++i) statementObject();
  void* object = nullptr;
  EXPECT_EQ(host->create(0, &object), -4);
}

TEST_F(ClientStdTest, StoreFolderTooLongForTheStatementFolderIsRefused) {
  // 120 characters of folder leave no room for "extrato\": never a cut path.
  std::string second = store.windows();
  while (second.size() < 120) second += "a";
  // With its backslash the folder has 121 characters, and the eight of "extrato\" would make 129.
  // Setting the folder still succeeds; the refusal comes when an object is created.
  second += "\\";
  ASSERT_EQ(host->folders(work.windows(), second), 0);
  void* object = nullptr;
  EXPECT_EQ(host->create(0, &object), -4);
}

// The nine digits of 123456789 do not fit the eight of a statement name. Dropping one would post
// to another customer's statement, so the code is refused whole.
TEST_F(ClientStdTest, CustomerCodeTooLongForAStatementNameIsRefused) {
  void* object = statementObject();
  EXPECT_EQ(post(object, "123456789", {.value = 1}), -4);
  // 85 characters without a NUL: no read past the key.
  EXPECT_EQ(post(object, std::string(85, '1'), {.value = 1}), -4);
  // Neither refusal may leave a statement file behind.
  EXPECT_EQ(store.names("extrato").size(), 0u);
}

}  // namespace
}  // namespace kx::data
