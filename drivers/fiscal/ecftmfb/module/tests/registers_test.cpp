// DrvFISCAL_LeRegistrador register by register: the request frames on the
// wire byte for byte and the value taken from a reply written out here,
// the printer being a script that answers each command with fixed fields.
#include <cstdio>
#include <map>
#include <ostream>

#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A printer that acknowledges every request and answers it, by command,
// with the fields given (status words clear; return code 0 unless a header
// of the command's own says otherwise). It keeps each request frame as it
// came, STX to the last check digit.
class ScriptedPrinter {
 public:
  // The reply's bytes between the sequence byte and the first field:
  // printer status, FS, fiscal status, two bytes, return code, two bytes.
  static Bytes header(std::uint16_t returnCode = 0, Bytes between = {0x1C, ' '},
                      Bytes after = {' ', 0x1C}) {
    Bytes out = {0x00, 0x00, 0x1C, 0x00, 0x00};
    out.insert(out.end(), between.begin(), between.end());
    out.push_back(static_cast<std::uint8_t>(returnCode >> 8));
    out.push_back(static_cast<std::uint8_t>(returnCode & 0xFF));
    out.insert(out.end(), after.begin(), after.end());
    return out;
  }

  ScriptedPrinter(kx::testing::FakeSerialPort& port,
                  std::map<unsigned, std::vector<std::string>> replies,
                  std::map<unsigned, Bytes> headers = {})
      : port_(port), replies_(std::move(replies)), headers_(std::move(headers)) {
    port_.onWire([this](std::uint8_t byte) { take(byte); });
  }
  ~ScriptedPrinter() { port_.onWire(nullptr); }
  ScriptedPrinter(const ScriptedPrinter&) = delete;
  ScriptedPrinter& operator=(const ScriptedPrinter&) = delete;

  const std::vector<Bytes>& frames() const { return frames_; }

 private:
  void take(std::uint8_t byte) {
    if (!inFrame_) {
      if (byte != 0x02) return;  // the driver's ACK of a reply, or noise
      inFrame_ = true;
      escaped_ = false;
      checkDigits_ = -1;
      frame_ = {byte};
      data_.clear();
      return;
    }
    frame_.push_back(byte);
    if (checkDigits_ >= 0) {
      if (++checkDigits_ == 4) answer();
      return;
    }
    if (escaped_) {
      escaped_ = false;
      data_.push_back(byte);
    } else if (byte == 0x1B) {
      escaped_ = true;
    } else if (byte == 0x03) {
      checkDigits_ = 0;
    } else {
      data_.push_back(byte);
    }
  }

  void answer() {
    inFrame_ = false;
    frames_.push_back(frame_);
    if (data_.size() < 3) return;
    const unsigned command = (data_[1] << 8) | data_[2];
    const auto own = headers_.find(command);
    const Bytes head = own != headers_.end() ? own->second : header();
    Bytes body = {data_[0]};
    body.insert(body.end(), head.begin(), head.end());
    const auto reply = replies_.find(command);
    if (reply != replies_.end()) {
      for (std::size_t i = 0; i < reply->second.size(); ++i) {
        if (i > 0) body.push_back(0x1C);
        body.insert(body.end(), reply->second[i].begin(), reply->second[i].end());
      }
    }
    unsigned sum = 5;
    for (const std::uint8_t b : body) sum += b;
    char check[8];
    std::snprintf(check, sizeof check, "%04X", sum & 0xFFFF);
    Bytes out = {0x06, 0x02};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(0x03);
    out.insert(out.end(), check, check + 4);
    port_.send(out);
  }

  kx::testing::FakeSerialPort& port_;
  std::map<unsigned, std::vector<std::string>> replies_;
  std::map<unsigned, Bytes> headers_;
  std::vector<Bytes> frames_;
  Bytes frame_;
  Bytes data_;  // unstuffed, between STX and ETX
  bool inFrame_ = false;
  bool escaped_ = false;
  int checkDigits_ = -1;
};

Bytes frame(std::initializer_list<std::uint8_t> bytes, const char* check) {
  Bytes out(bytes);
  out.insert(out.end(), check, check + 4);
  return out;
}

// The printer's answers. Amounts carry their cents in the last two digits.
std::vector<std::string> numbered(std::initializer_list<std::pair<std::size_t, const char*>> set,
                                  std::size_t count) {
  std::vector<std::string> fields(count, "0");
  for (const auto& [n, text] : set) fields[n - 1] = text;
  return fields;
}

const std::map<unsigned, std::vector<std::string>>& replies() {
  static const std::map<unsigned, std::vector<std::string>> table = {
      {0x0906, numbered({{1, "000000012345"},
                         {3, "000000001400"},
                         {4, "000000000100"},
                         {16, "000000000250"},
                         {17, "000000000075"},
                         {18, "000000000005"}},
                        18)},
      {0x0907, {"004567", "0089"}},
      {0x080A, {"0", "0", "0", "0", "004500"}},
      {0x0542,
       {"T01", "1800", "000000001100", "T02", "1200", "000000000000", "T03", "0700",
        "000000000321"}},
      {0x0A03, numbered({{13, "000000009990"}}, 13)},
      {0x0507, numbered({{9, "012"}}, 9)},
      {0x0402, {"EP0123456789"}},
  };
  return table;
}

struct Read {
  std::int32_t tipo;
  const char* code;  // Texto's first character, for the tax totals
  double value;
  const char* text = nullptr;  // Texto afterwards, for the serial number
};

struct RegisterRow {
  const char* name;
  std::vector<Read> reads;
  std::vector<Bytes> frames;  // the requests on the wire
};
void PrintTo(const RegisterRow& row, std::ostream* os) { *os << row.name; }

// The open runs the status and the 19 payment-method reads (0x82 to 0x95):
// the first register read carries sequence byte 0x96.
const Bytes kTotals96 = frame({0x02, 0x96, 0x09, 0x06, 0x1C, 0x00, 0x00, 0x03}, "00C6");
const Bytes kTotals98 = frame({0x02, 0x98, 0x09, 0x06, 0x1C, 0x00, 0x00, 0x03}, "00C8");
const Bytes kCounters96 = frame({0x02, 0x96, 0x09, 0x07, 0x1C, 0x00, 0x00, 0x03}, "00C7");
const Bytes kCounters97 = frame({0x02, 0x97, 0x09, 0x07, 0x1C, 0x00, 0x00, 0x03}, "00C8");
const Bytes kFirstCoo96 = frame({0x02, 0x96, 0x08, 0x0A, 0x1C, 0x00, 0x00, 0x03}, "00C9");
const Bytes kFirstCoo97 = frame({0x02, 0x97, 0x08, 0x0A, 0x1C, 0x00, 0x00, 0x03}, "00CA");
const Bytes kTaxTable96 = frame({0x02, 0x96, 0x05, 0x42, 0x1C, 0x00, 0x00, 0x03}, "00FE");
// 0x03 and 0x02 in a command travel behind ESC, and ESC counts in the sum.
const Bytes kDocTotal96 = frame({0x02, 0x96, 0x0A, 0x1B, 0x03, 0x1C, 0x00, 0x00, 0x03}, "00DF");
const Bytes kSerial96 = frame({0x02, 0x96, 0x04, 0x1B, 0x02, 0x1C, 0x00, 0x00, 0x03}, "00D8");
const Bytes kEcfNumber96 = frame({0x02, 0x96, 0x05, 0x07, 0x1C, 0x00, 0x00, 0x03}, "00C3");

class Registers : public TmFbTest, public ::testing::WithParamInterface<RegisterRow> {};

TEST_P(Registers, AreReadFromTheirCommandsAndFields) {
  ASSERT_EQ(abre(), 0);
  ScriptedPrinter printer(com1, replies());
  for (const Read& read : GetParam().reads) {
    SCOPED_TRACE(read.tipo);
    char text[21] = {};
    if (read.code != nullptr) text[0] = read.code[0];
    std::memset(text + (read.code != nullptr ? 1 : 0), 'x', sizeof text - 1);
    double value = -1;
    FISCAL_REGISTRADOR reg{read.tipo, &value, text};
    EXPECT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), 0);
    EXPECT_DOUBLE_EQ(value, read.value);
    if (read.text != nullptr) {
      EXPECT_STREQ(text, read.text);
    }
  }
  EXPECT_EQ(printer.frames(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Registers,
    ::testing::Values(
        RegisterRow{"GrandTotal", {{TIPOREG_GT, nullptr, 123.45}}, {kTotals96}},
        // The day totals are asked for once for several registers in a row.
        RegisterRow{"DayTotals",
                    {{TIPOREG_GT, nullptr, 123.45},
                     {TIPOREG_CANCELAMENTOS, nullptr, 14.00},
                     {TIPOREG_DESCONTOS, nullptr, 1.00},
                     {TIPOREG_TOTALALIQUOTA, "F", 2.50},
                     {TIPOREG_TOTALALIQUOTA, "I", 0.75},
                     {TIPOREG_TOTALALIQUOTA, "N", 0.05},
                     {TIPOREG_GTINICIAL, nullptr, 0}},
                    {kTotals96}},
        RegisterRow{"Counters",
                    {{TIPOREG_COO, nullptr, 4567},
                     {TIPOREG_DOCUMENTO, nullptr, 4567},
                     {TIPOREG_CRZ, nullptr, 89}},
                    {kCounters96}},
        // Kept only while no other command came between.
        RegisterRow{"TotalsAgainAfterCounters",
                    {{TIPOREG_GT, nullptr, 123.45},
                     {TIPOREG_COO, nullptr, 4567},
                     {TIPOREG_GT, nullptr, 123.45}},
                    {kTotals96, kCounters97, kTotals98}},
        RegisterRow{"FirstCooEveryTime",
                    {{TIPOREG_COOINICIAL, nullptr, 4500}, {TIPOREG_COOINICIAL, nullptr, 4500}},
                    {kFirstCoo96, kFirstCoo97}},
        // Tax codes '1' to '@' name the tax table's entries; the table
        // just read is not asked for again.
        RegisterRow{"TaxEntries",
                    {{TIPOREG_TOTALALIQUOTA, "1", 11.00},
                     {TIPOREG_TOTALALIQUOTA, "3", 3.21},
                     {TIPOREG_TOTALALIQUOTA, "2", 0},
                     {TIPOREG_TOTALALIQUOTA, "@", 0}},
                    {kTaxTable96}},
        RegisterRow{"DocumentTotal", {{TIPOREG_TOTALDOC, nullptr, 99.90}}, {kDocTotal96}},
        RegisterRow{"EcfNumber", {{TIPOREG_NUMECF, nullptr, 12}}, {kEcfNumber96}},
        RegisterRow{"SerialNumber", {{TIPOREG_NUMSERIE, nullptr, 0, "EP0123456789"}}, {kSerial96}},
        // Known without the printer, or not known: nothing on the wire.
        RegisterRow{"WithoutThePrinter",
                    {{TIPOREG_ITENS, nullptr, 0},
                     {TIPOREG_COLUNAS, nullptr, 48},
                     {TIPOREG_TOTALALIQUOTA, "X", 0},
                     {TIPOREG_IMPOSTOALIQUOTA, "1", 0},
                     {99, nullptr, 0}},
                    {}}),
    [](const ::testing::TestParamInfo<RegisterRow>& info) { return info.param.name; });

// The bytes around the return code mean nothing to the driver, and the
// return code comes high byte first: 0x0105 has no text of its own, 0x0501
// has.
TEST_F(TmFbTest, TheReturnCodeIsReadHighByteFirstAndTheBytesAroundItAreLeftAlone) {
  ASSERT_EQ(abre(), 0);
  ScriptedPrinter printer(com1, replies(),
                          {{0x0906, ScriptedPrinter::header(0, {'a', 'b'}, {'c', 'd'})},
                           {0x0907, ScriptedPrinter::header(0x0105)}});
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), 123.45);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CANCELAMENTOS), 14.00);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COO), 0);
  EXPECT_EQ(errorText(), "Erro indeterminado 0105 ");
  // A refused reply is not kept: the next read asks again.
  double value = -1;
  FISCAL_REGISTRADOR reg{TIPOREG_CRZ, &value, nullptr};
  EXPECT_EQ(send(DrvFISCAL_LeRegistrador, param(&reg)), DRVRET_ERRO);
  EXPECT_EQ(printer.frames(),
            (std::vector<Bytes>{kTotals96, kCounters97,
                                frame({0x02, 0x98, 0x09, 0x07, 0x1C, 0x00, 0x00, 0x03}, "00C9")}));
}
}  // namespace
}  // namespace tmfbdrv
