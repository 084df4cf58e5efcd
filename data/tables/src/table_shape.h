// Measuring a table file: header line, tag, key length, record count and the
// length of its lines. Shared by the open and by the check of a fresh copy.
#pragma once
#include <cstdint>

#include "kx/data/regfixo.h"

namespace kx::data {

// The shortest header a table file can have.
inline constexpr int kMinHeader = 30;

// The length of the first line of `bytes`: up to its first CR (or, when there
// is none, its first LF) and over every CR or LF right after it. `lineEnd`
// receives the number of line-end characters counted.
int lineLength(const char* bytes, int count, int* lineEnd);

enum class ShapeResult {
  kOk,
  kBadFormat,   // tag, key length or record count
  kUnreadable,  // a seek or the first record failed: no error number
  kTruncated,   // the record count does not fit the header
};

struct ShapeReport {
  ShapeResult result = ShapeResult::kOk;
  TableShape shape;
  std::int32_t fileSize = -1;
  // The file ends inside a line (a whole last line may lack its line end).
  bool partialLine = false;
};

// Reads and checks the header and the first data line of an open file.
ShapeReport measureTable(KXHANDLE handle, const char* tag);

}  // namespace kx::data
