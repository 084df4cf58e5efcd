/*
 * Answers a customer lookup from two tables, one giving a code for a document and the other the
 * data line for a code. codeOfDocument opens, searches and closes the first table by itself.
 * readCustomer leaves the second one open with its line current, because Exporta builds the output
 * from that line; the caller then ends with Fecha.
 */
#include "txtcli.h"

#include <cstring>

#include "kx/data/fields.h"

namespace kx::data::backoffice {
namespace {

constexpr int kCodeLineLength = 37;
constexpr int kDataLineLength = 88;

}  // namespace

TXTCLI::TXTCLI(TableEnv& env)
    : JoinedTable(env, {"CLI2", "CCLIB2.TXT", kCodeLineLength}),
      codes_(env, {"CLI2", "CCLIB2.TXT", kCodeLineLength}),
      data_(env, {"CLID", "CCLID.TXT", kDataLineLength}) {}

bool TXTCLI::Abre(const char* folder, const char* secondFolder, int mode) {
  Fecha();
  return codes_.Abre(folder, secondFolder, mode) && data_.Abre(folder, secondFolder, mode);
}

void TXTCLI::Fecha() {
  codes_.Fecha();
  data_.Fecha();
  setCurrent(false);
}

// Either table counts, since codeOfDocument opens only codes_ and readCustomer only data_.
bool TXTCLI::isOpen() const { return codes_.isOpen() || data_.isOpen(); }

const REGFIXO* TXTCLI::drivingPart() const {
  switch (indexNumber()) {
    case kByDocument:
      return &codes_;
    case kByCode:
      return &data_;
    default:
      return nullptr;
  }
}

bool TXTCLI::readAt(REGFIXO& part, int index) {
  const bool read = part.LeReg(index);
  setCurrent(read);
  return read;
}

std::string TXTCLI::codeOfDocument(const char* folder, const char* document) {
  setIndexNumber(kByDocument);
  std::string code;
  if (!codes_.Abre(folder, nullptr, RFOPEN_READ)) return code;
  // The document right-aligned in the key's width, filled with '0'.
  const std::size_t width = static_cast<std::size_t>(codes_.keyLength());
  // Cut at the key width, so the count of filling zeros below cannot go under zero. The width is
  // asked of the table after it is open.
  const std::size_t length = strnlen(document, width);
  std::string key(width - length, '0');
  key.append(document, length);
  bool found = codes_.Le(key.c_str());
  if (!found) {
    // With a key of 21, "55" is first sought as nineteen '0' and "55", then as '1', eighteen '0'
    // and "55".
    key[0] = '1';
    found = codes_.Le(key.c_str());
  }
  if (found) {
    char text[17] = {};
    // The code follows the 21 document columns as 16 digits. It is copied out because the table is
    // closed before the return.
    codeField(text, codes_.record(), 21, 16);
    code = text;
  }
  codes_.Fecha();
  return code;
}

bool TXTCLI::readCustomer(const char* folder, const char* code) {
  setIndexNumber(kByCode);
  setCurrent(false);
  if (!data_.Abre(folder, nullptr, RFOPEN_READ)) return false;
  const bool found = data_.Le(code);
  setCurrent(found);
  return found;
}

void TXTCLI::Exporta(void* output) {
  if (output == nullptr || !hasCurrent()) return;
  auto* out = static_cast<char*>(output);
  // Clears the whole record first: what the text line does not hold, such as the balance, goes out
  // as zero.
  std::memset(out, 0, 328);
  const char* line = data_.record();
  codeField(out + 4, 9, line, 0, 16);
  textField(out + 13, 36, line, 32, 35);
  codeField(out + 49, 15, line, 16, 16);
  out[253] = line[67] == '1' ? 1 : 0;
  codeField(out + 296, 15, line, 0, 16);
}

}  // namespace kx::data::backoffice
