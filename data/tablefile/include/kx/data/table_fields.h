// Where a field lies in a record of a table file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxdb.h"

namespace kx::data {

// The bytes a field takes in a record.
std::uint16_t fieldWidth(const CAMPO& field);
// The offset of field `n` in a record of `structure`.
std::size_t fieldOffset(const ESTRUTURA& structure, std::size_t n);

}  // namespace kx::data
