// Check-digit arithmetic shared by the digit exports.
#pragma once
#include <cstddef>

namespace kx::kxaux {

// The check digit (0-9) of the first `length` characters under check type 1,
// 2 or 3; each character counts as its code minus '0', digit or not.
int checkDigit(const char* text, std::size_t length, int type);

// The published CNPJ and CPF rules, after left-padding with '0'.
bool validCnpj(const char* text, std::size_t length);
bool validCpf(const char* text, std::size_t length);

}  // namespace kx::kxaux
