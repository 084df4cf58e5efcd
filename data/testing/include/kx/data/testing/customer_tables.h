// Writers of the customer module's table files through the table library
// itself: the customer table PDVCNCLI and a customer's statement.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kx::data::testing {

struct Customer {
  std::string code{};  // up to 8 digits
  std::string name{};
  std::string document{};      // CPF/CNPJ digits
  std::string registration{};  // MATRICULA as stored (agreement in its last two digits)
  std::string city{};
  double limit = 0;
  std::int16_t agreement = 0;
  std::uint8_t listed = 0;
};

struct StatementEntry {
  std::int16_t operation = 1;
  double balance = 0;
  double value = 0;
  std::string dateTime{};
  std::int32_t coupon = 0;
  std::string operatorCode{};
  bool deleted = false;  // written, then deleted
};

// Creates PDVCNCLI and its three indexes anew in `folder` (a Windows path
// ending with its separator); 0 or the table library's failure.
int writeCustomers(const std::string& folder, const std::vector<Customer>& customers);
// Creates "<folder>extrato\%08lu.ext" anew with the entries, keyed as the
// module keys them; the "extrato" folder must exist.
int writeStatement(const std::string& folder, const std::string& customerCode,
                   const std::vector<StatementEntry>& entries);

}  // namespace kx::data::testing
