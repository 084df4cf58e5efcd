// Writers of the table files dbfdata reads, through the table file library
// itself, and of the customer list pdvln.txt (well-formed or not).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::data::testing {

struct DbfProduct {
  std::string code{};  // up to 8 digits
  std::string ean{};
  std::string description{};
  double price = 0;
  double discount = 0;
  double minimum = 0;
  std::int16_t department = 0;
  std::string unit = "UN";
  std::uint8_t tax = 'T';
  std::uint8_t weighed = 0;
  std::uint8_t asksSeller = 0;
  std::uint8_t hasDiscount = 0;
  std::uint8_t asksPrice = 0;
  std::uint8_t lowers = 0;
  // Additional prices (pdvpadic): written when not empty.
  std::vector<double> prices{};
  // Extension (pdvplex): written when `extended`.
  bool extended = false;
  std::string generic{};
  std::string labo{};
  std::string reserv{};
  std::uint8_t inactive = 0;
};

struct DbfUser {
  std::string code{};
  std::string name{};
  std::string password{};  // in clear; stored scrambled
  std::int16_t type = 0;
  std::uint8_t active = 1;
  std::array<std::int32_t, 3> attributes{};
};

struct DbfSeller {
  std::string code{};
  std::string name{};
};

// Each writer creates its tables and indexes anew in `folder` (a Windows
// path ending with its separator); 0 or the table library's failure.
int writeDbfProducts(const std::string& folder, const std::vector<DbfProduct>& products);
int writeDbfUsers(const std::string& folder, const std::vector<DbfUser>& users);
int writeDbfSellers(const std::string& folder, const std::vector<DbfSeller>& sellers);

// One pdvln.txt line: the 16-character key (code right-aligned, zero-padded,
// '@' first when blocked), "00", then `tail`, CR LF.
// Lines must come sorted by their keys.
std::string customerLine(const std::string& code, bool blocked, const std::string& tail = "");

}  // namespace kx::data::testing
