#include "table_shape.h"

#include <cstring>

namespace kx::data {
namespace {

constexpr int kProbeBytes = 1022;  // bounds the header and first line that can be measured

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A decimal field of the header: leading '0' or blanks allowed, then digits
// up to the field's end. -1 when it holds anything else.
int headerNumber(const char* text, int width) {
  int i = 0;
  while (i < width && (text[i] == ' ' || text[i] == '0')) ++i;
  long value = 0;
  for (; i < width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return static_cast<int>(value);
}

}  // namespace

int lineLength(const char* bytes, int count, int* lineEnd) {
  const void* cr = std::memchr(bytes, '\r', static_cast<std::size_t>(count));
  const void* end = cr != nullptr ? cr : std::memchr(bytes, '\n', static_cast<std::size_t>(count));
  if (end == nullptr) {
    if (lineEnd != nullptr) *lineEnd = 0;
    return count;
  }
  const int first = static_cast<int>(static_cast<const char*>(end) - bytes);
  int length = first + 1;
  while (length < count && isLineEnd(bytes[length])) ++length;
  if (lineEnd != nullptr) *lineEnd = length - first;
  return length;
}

ShapeReport measureTable(KXHANDLE handle, const char* tag) {
  ShapeReport report;
  TableShape& shape = report.shape;
  char bytes[kProbeBytes];
  if (FileSeek(handle, 0, 0) != 0) {
    report.result = ShapeResult::kUnreadable;
    return report;
  }
  const int got = static_cast<int>(FileRead(handle, bytes, kProbeBytes));
  if (got < kMinHeader) {
    report.result = ShapeResult::kBadFormat;
    return report;
  }
  shape.headerLength = lineLength(bytes, got, nullptr);
  shape.keyLength = headerNumber(bytes + 4, 4);
  shape.headerCount = headerNumber(bytes + 8, 8);
  // A table without a tag of its own takes whatever tag its file carries.
  const bool tagged = tag != nullptr && tag[0] != '\0';
  if ((tagged && std::memcmp(bytes, tag, 4) != 0) || shape.keyLength < 1 || shape.keyLength > 255 ||
      shape.headerCount < 1) {
    report.result = ShapeResult::kBadFormat;
    return report;
  }
  if (FileSeek(handle, shape.headerLength, 0) != shape.headerLength) {
    report.result = ShapeResult::kUnreadable;
    return report;
  }
  const int lineBytes = static_cast<int>(FileRead(handle, bytes, kProbeBytes));
  if (lineBytes > 0) {
    shape.recordLength = lineLength(bytes, lineBytes, &shape.lineEndLength);
  } else if (shape.headerCount == 1) {
    // A header alone with a count of 1 is how an empty table is written.
    shape.recordLength = 1;
    shape.lineEndLength = 1;
    shape.headerCount = 0;
  } else {
    report.result = ShapeResult::kUnreadable;
    return report;
  }
  report.fileSize = FileSize(handle);
  const long body = static_cast<long>(report.fileSize) - shape.headerLength;
  shape.recordCount =
      report.fileSize < 0 || body < 0 ? 0 : static_cast<int>(body / shape.recordLength);
  if (body > 0) {
    const long tail = body % shape.recordLength;
    report.partialLine = tail != 0 && tail != shape.recordLength - shape.lineEndLength;
  }
  const int diff = shape.recordCount - shape.headerCount;
  if (diff < -1 || diff > 1) report.result = ShapeResult::kTruncated;
  return report;
}

}  // namespace kx::data
