// The host's records as bytes at their offsets, not through the driver's own
// structs: what a front-end built elsewhere hands over. Records that hold
// pointers have their offsets for 4-byte pointers only; on a host with wider
// pointers those tests fill the record through its struct, so the
// expectations still run.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

// Each test fills a Raw buffer, passes its address through send(), then compares what the
// simulator ran with literal bytes. RecordBytes::lastRun fetches the newest data of one printer
// command, and bin() keeps the NULs of the expected literal. The day and any enclosing document
// have to be opened before the record under test is sent. Where a record holds pointers,
// kPointersOf4 chooses between writing offsets by hand and copying the struct with fromStruct.
constexpr bool kPointersOf4 = sizeof(void*) == 4;

// A record under construction, byte by byte.
struct Raw {
  explicit Raw(std::size_t size) : bytes(size, 0) {}
  // Writes the low byte first: 341 (0x155) becomes 55 01 00 00. at() throws if the field would run
  // past the record.
  void i32(std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void u16(std::size_t at, std::uint16_t v) {
    bytes.at(at) = static_cast<std::uint8_t>(v);
    bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
  }
  // The bit pattern goes through an integer because fields may be unaligned, such as the amount at
  // offset 4 of the cheque.
  void f64(std::size_t at, double d) {
    std::uint64_t v = 0;
    std::memcpy(&v, &d, sizeof v);
    for (int i = 0; i < 8; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // No terminator is written; the zero-filled buffer supplies it. The copy has no bounds check, so
  // the text must fit in the record.
  void text(std::size_t at, const std::string& s) {
    std::copy(s.begin(), s.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // A 4-byte pointer (only where pointers are 4 bytes wide).
  void ptr(std::size_t at, const void* p) {
    // A wider pointer would lose its upper half here, hence the kPointersOf4 guard at the callers.
    i32(at, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p)));
  }
  void* data() { return bytes.data(); }
  std::vector<std::uint8_t> bytes;
};

// A literal's bytes, NULs inside it included.
template <std::size_t N>
std::string bin(const char (&literal)[N]) {
  // N counts the NUL the compiler appends, so N - 1 drops that one only: bin("1,00\0") is 5 bytes.
  return std::string(literal, N - 1);
}

template <class Record>
Raw fromStruct(const Record& r, std::size_t room) {
  // room can pad the record with zeros but never cut it. The copy is shallow, so strings the
  // struct points to must outlive the Raw.
  Raw raw(std::max(room, sizeof r));
  std::memcpy(raw.data(), &r, sizeof r);
  return raw;
}

class RecordBytes : public Pos4000Test {
 protected:
  void openDay() { ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText(); }
  // The data of the last command `command` the printer ran.
  std::string lastRun(std::uint8_t command) const {
    const auto& runs = simulator.commandsRun();
    // Searches from the newest run back, since a command may have run earlier in the same test.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      if (it->command == command) return std::string(it->data.begin(), it->data.end());
    }
    return "<none>";
  }
};

TEST_F(RecordBytes, PointOfSaleRecord) {
  // The fields are packed: the text has bytes 0 to 4, and three integers at 5, 9 and 13 end
  // exactly at 17.
  Raw dados(17);
  dados.text(0, "US$");
  dados.i32(5, 3);   // Decimais
  dados.i32(9, 12);  // Loja
  dados.i32(13, 1);
  ASSERT_EQ(send(DrvFISCAL_Abre, param(dados.data())), 0) << errorText();
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  const double amount = 1234.5;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0) << errorText();
  EXPECT_EQ(lastRun(130), bin("    1.234,500\r\n\0")) << "three decimals";
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreRecebimento), 0) << errorText();
  EXPECT_EQ(lastRun(157), bin("\0L:012 Super.:1-\0")) << "store 12";
}

TEST_F(RecordBytes, Cheque) {
  ASSERT_EQ(abre(), 0) << errorText();
  openDay();
  Raw cheque(491);
  cheque.i32(0, 341);
  cheque.f64(4, 7.00);
  cheque.text(268, "SUPERMERCADO BOM PRECO");
  cheque.text(309, "SAO PAULO");
  cheque.i32(330, 17);
  cheque.i32(334, 12);
  cheque.i32(338, 2026);
  // Only 20 values are given, so the last four are zero. The 24 bytes fill 342 to 365, right up to
  // the line step at 366.
  const std::uint8_t layout[24] = {30, 120, 20, 10, 15, 50,  10, 60,  5, 70,
                                   0,  80,  0,  90, 0,  100, 0,  110, 0, 160};
  std::copy(layout, layout + 24, cheque.bytes.begin() + 342);
  cheque.u16(366, 3);  // the fill's line step
  simulator.insertDocument(true);
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(cheque.data())), 0) << errorText();
  const std::string data = lastRun(104);
  const std::vector<std::uint8_t> printerLayout = {8,  30, 40, 10, 149, 5,  110, 5,  100, 5,
                                                   90, 80, 70, 60, 2,   50, 2,   50, 4,   4,
                                                   4,  4,  4,  4,  4,   4,  3,   4,  4};
  // Guards the iterator and substr below, which need 29 bytes of layout before the texts.
  ASSERT_GE(data.size(), 29u);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + 29), printerLayout);
  // The literal is split before 17122026 because \0 followed by 17 would be read as the single
  // octal escape \017.
  EXPECT_EQ(data.substr(29), bin("7,00\0SAO PAULO\0"
                                 "17122026\0SUPERMERCADO BOM PRECO\0\0\0#"));
}

TEST_F(RecordBytes, CouponRecord) {
  ASSERT_EQ(abre(), 0) << errorText();
  openDay();
  const char* seller = "JOAO";
  const char* cpf = "52998224725";
  Raw coupon(20);
  if (kPointersOf4) {
    coupon.ptr(4, seller);
    coupon.ptr(8, cpf);
  } else {
    FISCAL_CUPOM c{};
    c.Vendedor = seller;
    c.IdConsumidor = cpf;
    coupon = fromStruct(c, 0);
  }
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(coupon.data())), 0) << errorText();
  EXPECT_EQ(lastRun(141), bin("L:001  V:JOAO Oper.:1-\0"));
}

TEST_F(RecordBytes, ItemSaleAndPaymentRecords) {
  ASSERT_EQ(abre(), 0) << errorText();
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  const char* name = "ARROZ";
  const char* code = "123";
  const char* unit = "KG";
  Raw item(175);
  if (kPointersOf4) {
    item.ptr(0, name);
    item.ptr(4, code);
    item.ptr(8, unit);
    item.f64(12, 2);      // Quantidade
    item.f64(20, 10.00);  // PrecoUnitario
    item.f64(36, 0.50);   // Desconto per unit
    item.bytes[60] = '1';
  } else {
    FISCAL_ITEM i{};
    i.NomeProduto = name;
    i.CodProduto = code;
    i.Unidade = unit;
    i.Quantidade = 2;
    i.PrecoUnitario = 10.00;
    i.Desconto = 0.50;
    i.Aliquota = '1';
    item = fromStruct(i, 175);
  }
  ASSERT_EQ(send(DrvFISCAL_VendeItem, param(item.data())), 0) << errorText();
  // Split after \xFF because a hex escape would swallow the digit 1 that follows.
  EXPECT_EQ(lastRun(178), bin("\xFF\xFF"
                              "1,00\0"))
      << "the discount: 0,50 x 2";
  double total = -1;
  FISCAL_REGISTRADOR reg{TIPOREG_TOTALDOC, &total, nullptr};
  ASSERT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
  // 2 x 10,00 less the 1,00 discount.
  EXPECT_DOUBLE_EQ(total, 19.00);

  const char* message = "VOLTE SEMPRE";
  // The 19,00 sold less a further 1,00 leaves 18,00, paid in one payment.
  const HostSale structSale(18.00, 1.00, {{2, 0, "CHEQUE", 18.00}}, {message});
  Raw sale(180 + 62);
  if (kPointersOf4) {
    sale.f64(4, 1.00);    // Desconto
    sale.f64(28, 18.00);  // Total
    sale.ptr(96, message);
    sale.i32(176, 1);
    sale.i32(180 + 0, 2);  // Modalidade
    sale.text(180 + 8, "CHEQUE");
    sale.f64(180 + 50, 18.00);
  } else {
    // Resized to this host's struct sizes, since the memcpy reads one sale followed directly by
    // one payment.
    sale = Raw(sizeof(FISCAL_VENDA) + sizeof(FISCAL_PAGAMENTO));
    std::memcpy(sale.data(), structSale.record(), sale.bytes.size());
  }
  ASSERT_EQ(send(DrvFISCAL_FechaCupom, param(sale.data())), 0) << errorText();
  EXPECT_EQ(lastRun(147), bin("1,00\0"
                              "----------------------------------\0"));
  // Modality 2 is entry (512, 3) of the default mapping: register 62.
  EXPECT_EQ(lastRun(185), bin("\x3E"
                              "18,00\0"));
  EXPECT_EQ(printedWith("VOLTE SEMPRE"), 1u);
}

TEST_F(RecordBytes, RegisterRecord) {
  ASSERT_EQ(abre(), 0) << errorText();
  // Starts at -1 so that the zeroing checked at the end is visible.
  double value = -1;
  char serial[32] = {};
  Raw reg(12);
  if (kPointersOf4) {
    reg.i32(0, TIPOREG_NUMSERIE);
    reg.ptr(4, &value);
    reg.ptr(8, serial);
  } else {
    reg = fromStruct(FISCAL_REGISTRADOR{TIPOREG_NUMSERIE, &value, serial}, 0);
  }
  ASSERT_EQ(send(DrvFISCAL_LeRegistrador, param(reg.data())), 0) << errorText();
  EXPECT_STREQ(serial, "IT4000000123");
  EXPECT_EQ(value, 0.0) << "Valor is zeroed first";
}

}  // namespace
}  // namespace pos4000drv
