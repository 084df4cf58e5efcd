#include "validation.h"

#include <array>
#include <memory>

#include "kx/kxaux/numbers.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::oplog {
namespace {

constexpr std::uint32_t kReadBlock = 20480;
constexpr std::size_t kHeaderLength = 27;

}  // namespace

bool LineScanner::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (ended_) return false;
    const auto b = static_cast<std::uint8_t>(c);
    const std::uint32_t here = position_++;
    if (skipRecordEnd_) {
      skipRecordEnd_ = false;
      if (b == kRecordEnd) continue;
    }
    if (b == '\n') continue;
    if (b == '\r' || b == kRecordEnd) {
      skipRecordEnd_ = b == kRecordEnd;
      endLine();
      continue;
    }
    if (lineLength_ == 0) lineStart_ = here;
    if (lineLength_ < kKeptLine) line_[lineLength_] = c;
    ++lineLength_;
  }
  return !ended_;
}

void LineScanner::finish() {
  if (!ended_ && lineLength_ > 0) endLine();
  if (result_.valid) result_.checkedUpTo = position_;
  ended_ = true;
}

void LineScanner::endLine() {
  if (lineLength_ == 0) {
    ended_ = true;
    if (result_.valid) result_.checkedUpTo = position_;
    return;
  }
  if (!checkLine()) {
    result_.valid = false;
    result_.badPosition = lineStart_;
    ended_ = true;
  }
  lineLength_ = 0;
}

bool LineScanner::checkLine() {
  const std::size_t kept = lineLength_ < kKeptLine ? lineLength_ : kKeptLine;
  const char* text = line_;
  std::size_t length = kept;
  if (static_cast<std::uint8_t>(line_[0]) == kRecordStart) {
    const auto decoded = decodeRecord(std::string_view(line_, kept), text_, scratch_);
    if (!decoded) return false;
    text = text_;
    length = *decoded;
  }
  if (length <= kHeaderLength) return false;
  char type[3] = {text[0], text[1], '\0'};
  const std::int32_t number = KXAUX_StrZeroParaLong(type, 2);
  if (number == 0) return false;
  if (number == 1) result_.sawOpening = true;
  return true;
}

ValidationResult validateDayFile(const char* path, std::uint32_t offset) {
  KXHANDLE file = 0;
  if (FileOpen(path, RFOPEN_READ, &file) != 0) return ValidationResult{true, false, 0, 0};
  auto scanner = std::make_unique<LineScanner>(offset);
  auto block = std::make_unique<std::array<char, kReadBlock>>();
  if (FileSeek(file, static_cast<std::int32_t>(offset), 0) >= 0) {
    for (;;) {
      const std::uint32_t got = FileRead(file, block->data(), kReadBlock);
      if (got == 0 || !scanner->feed(std::string_view(block->data(), got))) break;
    }
  }
  scanner->finish();
  ValidationResult result = scanner->result();
  if (result.valid) {
    const std::int32_t size = FileSize(file);
    result.checkedUpTo = size >= 0 ? static_cast<std::uint32_t>(size) : result.checkedUpTo;
  }
  FileClose(file);
  return result;
}

}  // namespace kx::oplog
