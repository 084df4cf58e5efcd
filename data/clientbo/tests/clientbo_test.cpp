// clientbo through DriverProc: lookups by code and by document over
// CCLIB2.TXT and CCLID.TXT, and the fixed answers of every other message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kx/data/testing/data_host.h"
#include "kx/data/testing/table_text.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/temp_folder.h"

namespace kx::data {
namespace {

using testing::DataHost;
using testing::Guarded;
using testing::Line;
using testing::TableText;
using testing::zeros;

constexpr std::uint32_t kConsulta = 0x10D;

// A line of the document table: ten zeros, "98765432100" and then 7 in 16 digits make 21 + 16 = 37
// characters. A document longer than 21 characters would make the unsigned subtraction wrap.
std::string codeLine(const std::string& document, long long code) {
  return Line(37)
      .put(0, std::string(21 - document.size(), '0') + document)
      .put(21, zeros(code, 16));
}

// A line of the data table: code in columns 0 to 15, document from 16, name from 32, status at 67.
// The document may have at most 16 characters, for the same reason as above.
std::string dataLine(long long code, const std::string& document, const std::string& name,
                     char status) {
  return Line(88)
      .put(0, zeros(code, 16))
      .put(16, std::string(16 - document.size(), '0') + document)
      .put(32, name)
      .put(67, std::string(1, status));
}

// Gives each test its own folders, a loaded module and a fresh pair of tables, so a test may
// overwrite a file without disturbing the others.
class ClientBoTest : public ::testing::Test {
 protected:
  ClientBoTest() {
    host =
        std::make_unique<DataHost>(kx::testing::CheckoutFixture::stageFolder() + "/clientbo.d32");
    EXPECT_TRUE(host->loaded());
    EXPECT_EQ(host->folders(work.windows(), store.windows()), 0);
    // The lines stand in ascending key order, which the search relies on. The last document has
    // its '1' in the first of the 21 columns, so it sorts after the two that start with '0'.
    work.write("CCLIB2.TXT", TableText("CLI2", 21,
                                       {codeLine("12345678909", 42), codeLine("98765432100", 7),
                                        codeLine("100000000000000000055", 55)})
                                 .text());
    work.write("CCLID.TXT", TableText("CLID", 16,
                                      {dataLine(7, "98765432100", "JOSE", '0'),
                                       dataLine(42, "12345678909", "MARIA DA SILVA", '1'),
                                       dataLine(55, "55", "LOJA DO CANTO", '1')})
                                .text());
  }

  // A lookup by index number `index`, the block laid out byte by byte as
  // the front-end builds it; the object kind at +0 plays no part in a lookup
  // and holds `kind`.
  std::int32_t lookUp(std::int32_t index, const std::string& key, Guarded* record,
                      std::int32_t kind = kUnrelatedKind) {
    Guarded request("REQDADOS", sizeof(REQDADOS), 0);
    auto* b = static_cast<std::uint8_t*>(request.data());
    std::memcpy(b + 0, &kind, 4);
    std::memcpy(b + 4, &index, 4);
    // No more than the 85 bytes of the key field are copied, and a full field gets no NUL.
    std::memcpy(b + 8, key.data(), std::min<std::size_t>(key.size(), 85));
    void* out = record != nullptr ? record->data() : nullptr;
    // The pointer sits at offset 105, which is not aligned for it, so its bytes are copied instead
    // of being assigned through a cast.
    std::memcpy(b + 105, &out, sizeof out);
    const std::int32_t result = host->send(kConsulta, reinterpret_cast<DRVPARAM>(b));
    request.check();
    if (record != nullptr) record->check();
    return result;
  }

  // No index number: a lookup that read the kind would find nothing.
  static constexpr std::int32_t kUnrelatedKind = 7;

  // Stops at the field's room, so a field without a NUL fails the comparison instead of running on
  // into the next one.
  static std::string text(const Guarded& record, std::size_t offset, std::size_t room) {
    return std::string(record.chars() + offset, strnlen(record.chars() + offset, room));
  }

  kx::testing::TempFolder work;
  kx::testing::TempFolder store;
  // Declared after the folders and so destroyed before them: the host is gone by the time they
  // are.
  std::unique_ptr<DataHost> host;
};

// The code must match with or without leading zeros, and the document must lead to the same
// customer. Every case expects the full record, with the code in both of its places.
TEST_F(ClientBoTest, LooksUpByCodeAndByDocument) {
  const struct {
    std::int32_t type;
    const char* key;
  } cases[] = {{0, "42"}, {0, "0000000042"}, {2, "12345678909"}};
  for (const auto& c : cases) {
    Guarded record("REGCLIENTE", 328);
    ASSERT_EQ(lookUp(c.type, c.key, &record), 0) << c.key;
    EXPECT_EQ(text(record, 4, 9), "42");
    EXPECT_EQ(text(record, 13, 36), "MARIA DA SILVA");
    EXPECT_EQ(text(record, 49, 15), "12345678909");
    EXPECT_EQ(static_cast<std::uint8_t>(record.chars()[253]), 1);
    EXPECT_EQ(text(record, 296, 15), "42");
    // Starts at 1 so that the 0.0 checked below can only have come from the record.
    double balance = 1;
    std::memcpy(&balance, record.chars() + 320, 8);
    EXPECT_EQ(balance, 0.0);
    EXPECT_EQ(std::memcmp(record.chars(), "\0\0\0\0", 4), 0);
  }
  // Customer 7 has status '0', the other side of the flag that was 1 for customer 42.
  Guarded record("REGCLIENTE", 328);
  ASSERT_EQ(lookUp(0, "7", &record), 0);
  EXPECT_EQ(record.chars()[253], 0);
}

// Index and kind are neighbouring numbers in the request, so each case runs with several kinds and
// must give the same answer under all of them.
TEST_F(ClientBoTest, IndexNumberChoosesTheLookupWhateverTheKind) {
  const struct {
    std::int32_t index;
    const char* key;
    std::int32_t result;
    const char* name;
  } cases[] = {
      {0, "7", 0, "JOSE"},
      {2, "98765432100", 0, "JOSE"},
      {2, "55", 0, "LOJA DO CANTO"},
      // A code is no document, and a document no code.
      {2, "7", -11, nullptr},
      {0, "98765432100", -11, nullptr},
      // Name and registration have no lookup here.
      {1, "JOSE", -11, nullptr},
      {3, "7", -11, nullptr},
  };
  for (const auto& c : cases) {
    for (std::int32_t kind : {0, 1, 2, 3, -1, 0x7FFFFFFF}) {
      // With both numbers equal, a lookup that read the wrong one would still pass, so the pair
      // proves nothing.
      if (kind == c.index) continue;
      Guarded record("REGCLIENTE", 328);
      ASSERT_EQ(lookUp(c.index, c.key, &record, kind), c.result)
          << c.index << " " << c.key << " kind " << kind;
      if (c.name != nullptr) {
        EXPECT_EQ(text(record, 13, 36), c.name) << c.key << " " << kind;
      }
    }
  }
}

TEST_F(ClientBoTest, DocumentFoundOnlyWithTheOneRetry) {
  // Stored with a '1' first: the key built from "55" starts with '0'.
  Guarded record("REGCLIENTE", 328);
  ASSERT_EQ(lookUp(2, "55", &record), 0);
  EXPECT_EQ(text(record, 13, 36), "LOJA DO CANTO");
}

// Covers a missing code, a missing document and index numbers without a lookup, one of them
// negative.
TEST_F(ClientBoTest, NotFoundAndOtherTypes) {
  for (const auto& [type, key] : std::vector<std::pair<std::int32_t, std::string>>{
           {0, "99"}, {2, "11111111111"}, {1, "MARIA"}, {3, "42"}, {-1, "42"}}) {
    Guarded record("REGCLIENTE", 328);
    EXPECT_EQ(lookUp(type, key, &record), -11) << type << key;
    // A miss must leave the record as the caller filled it: the export runs only for a customer
    // that was found.
    EXPECT_TRUE(record.untouched(0xCC));
  }
  EXPECT_EQ(host->send(kConsulta, 0, 0), -11);
  // 85 characters without a NUL.
  Guarded record("REGCLIENTE", 328);
  // The document search cuts the 85 nines to the key width, and its retry puts a '1' in front;
  // neither key is in the table. The code search below cuts its key to 18 digits.
  EXPECT_EQ(lookUp(2, std::string(85, '9'), &record), -11);
  EXPECT_EQ(lookUp(0, std::string(85, '4'), &record), -11);
  // A lookup without a record only skips the export.
  EXPECT_EQ(lookUp(0, "42", nullptr), 0);
}

// A damaged table must give the plain not-found answer. The second and third cases do hold a line
// for customer 42, so there it is the wrong line count or the wrong tag in the header that turns
// the lookup down.
TEST_F(ClientBoTest, BadFilesAnswerNotFound) {
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"CCLID.TXT", "CLIX0016"},
      {"CCLID.TXT", TableText("CLID", 16, {dataLine(42, "1", "A", '1')}).withCount(9).text()},
      {"CCLID.TXT", TableText("CLIX", 16, {dataLine(42, "1", "A", '1')}).text()},
      {"CCLIB2.TXT", TableText("CLI2", 21, {codeLine("9", 1), codeLine("1", 2)}).text()},
  };
  for (const auto& c : cases) {
    work.write(c.file, c.bytes);
    Guarded record("REGCLIENTE", 328);
    if (std::string(c.file) == "CCLIB2.TXT") {
      // Lines out of order: the search may miss, never reads past the file.
      EXPECT_EQ(lookUp(2, "1", &record), -11);
    } else {
      EXPECT_EQ(lookUp(0, "42", &record), -11) << c.bytes.substr(0, 40);
    }
  }
}

// The cut at 37 keeps columns 0 to 36: code, document and the five letters of "MARIA" from column
// 32. Column 67 is gone, so the status flag must come out as 0, not as whatever lies behind the
// line.
TEST_F(ClientBoTest, ShortLineGivesWhatItHolds) {
  work.write("CCLID.TXT",
             TableText("CLID", 16, {dataLine(42, "1", "MARIA", '1').substr(0, 37)}).text());
  Guarded record("REGCLIENTE", 328);
  ASSERT_EQ(lookUp(0, "42", &record), 0);
  EXPECT_EQ(text(record, 4, 9), "42");
  EXPECT_EQ(text(record, 13, 36), "MARIA");
  EXPECT_EQ(record.chars()[253], 0);
}

// The numbers are written out, not taken from the module's names, so a changed constant shows up
// here as a failure.
TEST_F(ClientBoTest, FixedAnswers) {
  const struct {
    std::uint32_t message;
    std::int32_t result;
  } cases[] = {{0x102, 0},  {0x103, 0},  {0x104, -1},  {0x105, -1}, {0x106, -1},
               {0x107, -1}, {0x108, -4}, {0x109, -11}, {0x10A, 0},  {0x10C, -11}};
  for (const auto& c : cases) {
    Guarded request("REQDADOS", sizeof(REQDADOS), 0);
    Guarded text("text", 128, 0);
    EXPECT_EQ(host->send(c.message, reinterpret_cast<DRVPARAM>(request.data()),
                         reinterpret_cast<DRVPARAM>(text.data())),
              c.result)
        << std::hex << c.message;
    // Both blocks are offered to every message, and none of these answers may write to either.
    EXPECT_TRUE(request.untouched(0));
    EXPECT_TRUE(text.untouched(0));
  }
  // The text has 39 characters and its NUL makes 40, so the block has no byte to spare.
  Guarded text("text", 40, 0);
  EXPECT_EQ(host->send(0x10B, 0, reinterpret_cast<DRVPARAM>(text.data())), 0);
  EXPECT_EQ(std::string(text.chars()), "Falha no acesso ao cadastro de clientes");
  text.check();
  // Without an output buffer the error text cannot be given, and the answer is an error code
  // instead of a write through null.
  EXPECT_EQ(host->send(0x10B, 0, 0), -12);
}

}  // namespace
}  // namespace kx::data
