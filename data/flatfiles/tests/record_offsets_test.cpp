// The tables' exported records as a front-end built elsewhere reads them:
// every field at its byte offset, not through this module's structs.
#include <cstring>
#include <memory>

#include "flatfiles_fixture.h"

namespace kx::data {
namespace {

// A field of an exported record, read at its byte offset.
struct RecordBytes {
  explicit RecordBytes(const Guarded& g) : p(static_cast<const std::uint8_t*>(g.data())) {}
  std::string text(std::size_t at) const { return reinterpret_cast<const char*>(p + at); }
  std::int32_t i32(std::size_t at) const {
    return static_cast<std::int32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 |
                                     std::uint32_t{p[at + 3]} << 24);
  }
  std::int16_t i16(std::size_t at) const {
    return static_cast<std::int16_t>(p[at] | p[at + 1] << 8);
  }
  double f64(std::size_t at) const {
    double d = 0;
    std::memcpy(&d, p + at, sizeof d);  // the test host is little-endian, as the record
    return d;
  }
  const std::uint8_t* p;
};

class RecordOffsetsTest : public FlatFilesTest {
 protected:
  // The export of the record at `key` as bytes.
  std::unique_ptr<Guarded> exported(void* object, const std::string& key, const char* name,
                                    std::size_t size) {
    auto record = std::make_unique<Guarded>(name, size);
    EXPECT_EQ(host->read(object, 0, POS_CHAVE, key, record.get()), 0) << key;
    return record;
  }
};

// What a front-end built elsewhere reads: every field at its byte offset.
TEST_F(RecordOffsetsTest, ExportedRecordsAtTheirByteOffsets) {
  settings("UsarTPA=1\r\n");
  work.write(
      "cclib.txt",
      TableText("CLIB", 16, {Line(27).number(0, 16, 4711).put(16, "1").number(17, 10, 150000)})
          .text());
  work.write("cvendb.txt",
             TableText("VEND", 8, {Line(48).number(0, 8, 31).put(8, "CARLA")}).text());
  work.write(
      "ctpaid.txt",
      TableText("TPAI", 4,
                {Line(57).number(0, 4, 3).put(4, "TABELA").put(44, "999905009999").put(56, "1")})
          .text());
  work.write(
      "ctpaprc.txt",
      TableText("TPAP", 11, {Line(21).number(0, 4, 3).number(4, 7, 123).number(11, 10, 1250)})
          .text());
  work.write(
      "conccel.txt",
      TableText("CCEL", 7,
                {Line(31).number(0, 7, 21).put(7, "OPERADORA").number(22, 7, 99).put(29, "SP")})
          .text());
  work.write(
      "MOTCAN.TXT",
      TableText("MOTC", 3, {Line(35).number(0, 3, 5).put(3, "DESISTENCIA").put(33, "01")}).text());
  work.write("cataca.txt",
             TableText("ATAC", 13,
                       {Line(32).put(0, "7891000100103").number(13, 7, 12).number(20, 12, 1799)})
                 .text());

  auto c = exported(openObject(4), "4711", "REGCLI", 79);
  RecordBytes cli(*c);
  EXPECT_EQ(cli.text(0), "4711");
  EXPECT_EQ(cli.p[17], 1);
  EXPECT_DOUBLE_EQ(cli.f64(18), 1500.00);
  EXPECT_EQ(cli.text(26), "");

  auto v = exported(openObject(3), "31", "REGVEND", 50);
  RecordBytes vend(*v);
  EXPECT_EQ(vend.text(0), "31");
  EXPECT_EQ(vend.text(9), "CARLA");

  auto t = exported(openObject(5), "3", "REGTPAID", 73);
  RecordBytes tpaid(*t);
  EXPECT_EQ(tpaid.i32(0), 3);
  EXPECT_EQ(tpaid.text(4), "TABELA");
  EXPECT_DOUBLE_EQ(tpaid.f64(53), 5.00);
  EXPECT_EQ(tpaid.f64(45), 0.0);
  EXPECT_EQ(tpaid.i32(69), 2 | 8);

  auto pr = exported(openObject(6), "00030000123", "REGTPAPRECO", 20);
  RecordBytes price(*pr);
  EXPECT_EQ(price.i32(0), 3);
  EXPECT_EQ(price.text(4), "123");
  EXPECT_DOUBLE_EQ(price.f64(12), 12.50);

  auto cc = exported(openObject(7), "21", "REGCONCCEL", 27);
  RecordBytes conccel(*cc);
  EXPECT_EQ(conccel.i32(0), 21);
  EXPECT_EQ(conccel.i32(4), 99);
  EXPECT_EQ(conccel.text(8), "OPERADORA");
  EXPECT_EQ(conccel.text(24), "SP");

  auto m = exported(openObject(9), "5", "REGMOTCAN", 45);
  RecordBytes motcan(*m);
  EXPECT_EQ(motcan.i16(0), 5);
  EXPECT_EQ(motcan.text(2), "DESISTENCIA");
  EXPECT_EQ(motcan.i32(33), 0);
  EXPECT_EQ(motcan.i32(37), 1);

  auto a = exported(openObject(10), "7891000100103", "REGATACAREJO", 26);
  RecordBytes wholesale(*a);
  EXPECT_EQ(wholesale.text(0), "7891000100103");
  EXPECT_EQ(wholesale.i32(14), 12);
  EXPECT_DOUBLE_EQ(wholesale.f64(18), 17.99);
}

}  // namespace
}  // namespace kx::data
