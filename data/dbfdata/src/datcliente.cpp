/*
 * Looks customers up in a text file of equal-length lines, straight from disk by binary search,
 * with no lines kept in memory but the last one read. Conecta stores the folder, Abre measures the
 * first line and derives the line count, and search turns a line index into a byte offset from
 * those two numbers. Le goes through find and keeps the line in line_ and the marker's meaning in
 * allowed_, which exportTo then turns into a record. So exportTo describes the last successful Le,
 * and Conecta must come before Abre.
 */
#include "datcliente.h"

#include <cstring>
#include <vector>

#include "kx/data/records.h"
#include "kx/kxdb.h"

namespace kx::data {
namespace {

// Folds only ASCII a-z to upper case and compares as unsigned bytes, so '@' ranks after the digits
// and before the letters. Exactly n bytes are read and a NUL does not stop it.
int compareBlind(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The key's first 16 characters, right-aligned and padded with zeros.
std::array<char, DATCLIENTE::kKeyLength> searchKey(const char* key) {
  std::array<char, DATCLIENTE::kKeyLength> out;
  out.fill('0');
  const std::size_t length = strnlen(key, DATCLIENTE::kKeyLength);
  std::memcpy(out.data() + DATCLIENTE::kKeyLength - length, key, length);
  return out;
}

}  // namespace

// The file name is appended directly to this text, so the directory must end with its separator.
std::int32_t DATCLIENTE::Conecta(const char* directory) {
  directory_ = directory != nullptr ? directory : "";
  return last_ = DB_OK;
}

void DATCLIENTE::Fecha() {
  if (file_ != 0) FileClose(file_);
  file_ = 0;
  count_ = 0;
  lineLength_ = 0;
}

std::int32_t DATCLIENTE::Abre() {
  Fecha();
  const std::string path = directory_ + "pdvln.txt";
  if (FileOpen(path.c_str(), RFOPEN_READ, &file_) != 0) {
    file_ = 0;
    return last_ = DB_NAO_ENCONTRADO;
  }
  char probe[kProbeBytes];
  const std::uint32_t got = FileRead(file_, probe, sizeof probe);
  const void* lf = std::memchr(probe, '\n', got);
  // The first line gives every line's length: it must end within the first
  // bytes and hold a code, and no line may be longer than a record.
  if (lf != nullptr)
    lineLength_ = static_cast<std::int32_t>(static_cast<const char*>(lf) - probe) + 1;
  // The 2 is the CR LF pair: lengths of 20 to 42 bytes with the line end are accepted. This also
  // keeps the divisor below from being zero.
  if (lf == nullptr || lineLength_ - 2 < kMinLine || lineLength_ - 2 > kMaxLine) {
    Fecha();
    return last_ = DB_ERRO;
  }
  const std::int32_t size = FileSize(file_);
  // Integer division drops an incomplete last line: 65 bytes in 20-byte lines count as 3.
  count_ = size > 0 ? size / lineLength_ : 0;
  return last_ = DB_OK;
}

std::int32_t DATCLIENTE::search(const char* key) {
  // With no lines, high starts at -1 and the loop is skipped.
  std::int32_t low = 0, high = count_ - 1;
  char text[kKeyLength];
  while (low <= high) {
    const std::int32_t middle = low + (high - low) / 2;
    const std::int32_t at = middle * lineLength_;
    if (FileSeek(file_, at, 0) != at || FileRead(file_, text, kKeyLength) != kKeyLength) return -1;
    const int order = compareBlind(text, key, kKeyLength);
    if (order == 0) return middle;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

std::int32_t DATCLIENTE::find(const char* key) {
  if (file_ == 0) return -1;
  std::array<char, kKeyLength> wanted = searchKey(key != nullptr ? key : "");
  std::int32_t found = search(wanted.data());
  if (found < 0) {
    // A blocked customer's line has '@' in place of the key's first character, so a second search
    // is needed: "0000000000000300" is tried first, then "@000000000000300".
    wanted[0] = '@';
    found = search(wanted.data());
  }
  return found;
}

std::int32_t DATCLIENTE::Le(const char* key) {
  if (file_ == 0) return last_ = DB_ERRO;
  const std::int32_t found = find(key);
  if (found < 0) return last_ = DB_NAO_ENCONTRADO;
  // Cleared only once a line is found, so a key that is not found leaves the previous customer in
  // place.
  line_.fill(0);
  const std::int32_t at = found * lineLength_;
  const auto length = static_cast<std::uint32_t>(lineLength_ - 2);
  if (FileSeek(file_, at, 0) != at || FileRead(file_, line_.data(), length) != length) {
    return last_ = DB_ERRO_LEITURA;
  }
  allowed_ = line_[0] != '@';
  return last_ = DB_OK;
}

std::int32_t DATCLIENTE::Existe(const char* key) {
  if (file_ == 0) return 0;
  return find(key) >= 0 ? 1 : 0;
}

bool DATCLIENTE::Atualiza(const char* secondDirectory) {
  const std::string second = secondDirectory != nullptr ? secondDirectory : "";
  if (second.size() == directory_.size() &&
      compareBlind(second.c_str(), directory_.c_str(), second.size()) == 0) {
    return true;
  }
  // The file is closed before the copy overwrites it and reopened whether or not the copy worked.
  const bool wasOpen = file_ != 0;
  Fecha();
  // The working copy is replaced in one step: a cut refresh leaves the old
  // list, never an empty or half-written one.
  const bool copied =
      FileCopy((second + "pdvln.txt").c_str(), (directory_ + "pdvln.txt").c_str()) == 1;
  if (wasOpen) Abre();
  return copied;
}

bool DATCLIENTE::open(const Folders&) { return Abre() == DB_OK; }

bool DATCLIENTE::read(std::int32_t, std::int32_t position, const char* key) {
  // Lines are searched, never walked.
  if (position != POS_CHAVE) {
    last_ = DB_ERRO;
    return false;
  }
  return Le(key) == DB_OK;
}

bool DATCLIENTE::locate(std::int32_t, const char* key) { return Le(key) == DB_OK; }

void DATCLIENTE::exportTo(void* record) {
  auto* bytes = static_cast<std::uint8_t*>(record);
  // Skips the marker position, so the code is characters 1 to 17 of the line. That is why a line
  // needs at least 18.
  std::memcpy(bytes + offsetof(REGCLI, Codigo), line_.data() + 1, kCodeLength);
  bytes[offsetof(REGCLI, Status)] = allowed_ ? 1 : 0;
  const double limit = 0.0;
  std::memcpy(bytes + offsetof(REGCLI, Limite), &limit, sizeof limit);
}

}  // namespace kx::data
