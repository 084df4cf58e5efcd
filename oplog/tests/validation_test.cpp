// The check of a day file's lines, on bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "record_codec.h"
#include "validation.h"

namespace kx::oplog {
namespace {

const std::string kSale = "0900000400080120162024283236000t61";  // 34 characters
const std::string kOpening = "0100000400080120162024283236ab";

std::string scrambled(const std::string& line) {
  auto work = std::make_unique<CodecWork>();
  const std::size_t n = encodeRecord(line, 0x55, *work);
  return std::string(reinterpret_cast<const char*>(work->record), n) + '\x01';
}

ValidationResult scan(const std::string& bytes, std::uint32_t start = 0, std::size_t piece = 7) {
  auto scanner = std::make_unique<LineScanner>(start);
  // Fed in small pieces: a line may be split anywhere between two reads.
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    if (!scanner->feed(std::string_view(bytes).substr(i, piece))) break;
  }
  scanner->finish();
  return scanner->result();
}

struct Case {
  const char* name;
  std::string bytes;
  bool valid;
  bool sawOpening;
  std::uint32_t badPosition;
};

TEST(Validation, LinesOfADayFile) {
  const std::string plain = kSale + "\r\n";
  const Case cases[] = {
      {"nothing", "", true, false, 0},
      {"plain lines", plain + plain, true, false, 0},
      {"an opening line", plain + kOpening + "\r\n", true, true, 0},
      {"scrambled lines", scrambled(kSale) + scrambled(kOpening), true, true, 0},
      {"plain and scrambled", plain + scrambled(kSale) + plain, true, false, 0},
      {"28 characters is not enough", plain + kSale.substr(0, 27) + "\r\n", false, false, 36},
      {"type 00", plain + "00" + kSale.substr(2) + "\r\n", false, false, 36},
      {"no number", "ab" + kSale.substr(2) + "\r\n", false, false, 0},
      {"an empty line ends the check", plain + "\r\n" + "garbage\r\n", true, false, 0},
      {"an empty line after records",
       scrambled(kSale) + "\x01"
                          "garbage",
       true, false, 0},
      {"damaged record", plain + scrambled(kSale).replace(5, 1, "\x22") + plain, false, false, 36},
      {"the first bad line is reported", plain + "bad\r\n" + "worse\r\n", false, false, 36},
      {"an unfinished last line is checked", plain + "short", false, false, 36},
      {"an unfinished last line may be whole", plain + kSale, true, false, 0},
      {"a bare LF is skipped", "\n" + plain + "\n", true, false, 0},
      {"a very long line is checked on its start", kSale + std::string(3000, 'x') + "\r\n", true,
       false, 0},
      {"a record that expands too far", plain + scrambled(std::string(5000, '1')), false, false,
       36},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{20480}}) {
      const ValidationResult r = scan(c.bytes, 0, piece);
      EXPECT_EQ(r.valid, c.valid) << c.name;
      EXPECT_EQ(r.sawOpening, c.sawOpening) << c.name;
      if (!c.valid) {
        EXPECT_EQ(r.badPosition, c.badPosition) << c.name;
      }
    }
  }
}

TEST(Validation, PositionsCountFromTheStartOffset) {
  const std::string bytes = kSale + "\r\n" + scrambled(kSale) + "bad\r\n";
  const ValidationResult r = scan(bytes, 1000);
  EXPECT_FALSE(r.valid);
  EXPECT_EQ(r.badPosition, 1000 + bytes.size() - 5);
}

}  // namespace
}  // namespace kx::oplog
