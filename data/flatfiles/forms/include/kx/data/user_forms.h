// The three stored forms of the user file cusub.txt, told by its header tag.
// They are a file format shared with the programs that write the file, kept
// readable as they are; none of them keeps a password secret.
//
//   USUJ  name, password field, type and attributes in clear; characters
//         8-11 a 16-bit check value (4 hex digits) over characters 12-84;
//         the password field a 32-bit hash of user code and password (8 hex).
//   USUB  characters 12-84 scrambled with a 10-character key text;
//         characters 8-11 a 4-digit decimal check over the clear characters.
//   USUF  the password field shifted character by character.
#pragma once
#include <cstdint>
#include <string>

namespace kx::data::userforms {

enum class Form { kUsuj, kUsub, kUsuf };

inline constexpr int kLineLength = 115;
inline constexpr int kGuardedFrom = 12;  // characters 12-84 are guarded / scrambled
inline constexpr int kGuardedLength = 73;
inline constexpr int kCheckAt = 8;
inline constexpr int kPasswordAt = 52;
inline constexpr int kPasswordLength = 8;

std::uint16_t checkValue(const char* guarded);  // USUJ, over 73 characters
int decimalCheck(const char* guarded);          // USUB, 0-9999, over the clear characters
std::uint32_t passwordHash(const char* code, const char* password);
// Exactly `width` hexadecimal digits (no blank, sign or prefix), or -1.
long long hexField(const char* text, int width);
void scramble(char* guarded);
void unscramble(char* guarded);
void shiftPassword(char* field);  // 8 characters, up to the first blank
void unshiftPassword(char* field);

// Turns a stored line (115 characters) into its clear form in `clear`, and
// tells whether the record passed its form's check.
bool decode(Form form, const char* stored, char* clear);

// The stored line of a clear line whose password field (52-59) holds the
// password itself; used by whoever writes the file (and by tests).
std::string encode(Form form, std::string clearLine);

}  // namespace kx::data::userforms
