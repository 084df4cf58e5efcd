// One scrambled record of the library's logs and the operation log's day
// files, decoded from the format alone (see log_reader.h), for both readers.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kx::testing::detail {

// `record` runs from its start byte 0xFF up to, not including, its end byte
// 0x01. The line's text; nothing, with what was wrong in `error`, when the
// record bends the format in any way.
std::optional<std::string> unscrambledRecord(std::string_view record, std::string* error);

}  // namespace kx::testing::detail
