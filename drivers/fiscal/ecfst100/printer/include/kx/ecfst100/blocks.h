// Reading the fields of a command 34 data block and writing the parameters
// of a request.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "kx/kxaux/dates.h"

namespace kx::ecfst100 {

// `count` characters from `offset` (at most 300); what the block holds of them.
std::string TextAt(std::string_view block, std::size_t offset, std::size_t count);
// The same characters without blanks at either end.
std::string TrimmedAt(std::string_view block, std::size_t offset, std::size_t count);
// An amount of `count` digits with 2 decimals.
double AmountAt(std::string_view block, std::size_t offset, std::size_t count);
// A number of `count` digits.
std::uint32_t NumberAt(std::string_view block, std::size_t offset, std::size_t count);
// A date "dd/mm/yyyy" (or 8 digits); a two-digit year counts from 2000.
REGDATA DateAt(std::string_view block, std::size_t offset, std::size_t count);
// A time "hh:mm:ss"; a trailing 'V' or 'v' marks daylight saving.
REGHORA TimeAt(std::string_view block, std::size_t offset, std::size_t count,
               bool* daylight = nullptr);

// Parameter texts.
std::string Amount(double value, int decimals = 2);  // "12,50"
std::string TaxRate(char letter, double percent);    // "T18,00%"
std::string DateParam(unsigned day, unsigned month, unsigned year);
// A host text as one field: '|' would start another field and STX or ETX
// end the frame, so each becomes a blank.
std::string Field(std::string_view text);
// Appends '|' (unless `params` is empty) and `value`.
void AddParam(std::string& params, std::string_view value);

}  // namespace kx::ecfst100
