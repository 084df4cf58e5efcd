// REGFIXO: keys, binary search, navigation and ranges.
#include <algorithm>
#include <cstring>

#include "ascii_case.h"
#include "kx/data/regfixo.h"

namespace kx::data {

void REGFIXO::MontaChave(const char* text) {
  const char* source = text != nullptr ? text : "";
  const int len = static_cast<int>(std::min<std::size_t>(std::strlen(source), keyLength_));
  if (layout_.leftJustified) {
    std::memcpy(keyBuilt_, source, static_cast<std::size_t>(len));
    keyBuilt_[len] = '\0';
    return;
  }
  const int pad = keyLength_ - len;
  std::memset(keyBuilt_, '0', static_cast<std::size_t>(pad));
  std::memcpy(keyBuilt_ + pad, source, static_cast<std::size_t>(len));
  keyBuilt_[keyLength_] = '\0';
}

int REGFIXO::ComparaChave(const char* key, const char* recordKey) const {
  for (int i = 0;; ++i) {
    const unsigned char a = fold(key[i]);
    const unsigned char b = i < keyLength_ ? fold(recordKey[i]) : 0;
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

bool REGFIXO::Busca(const char* key) {
  env().lastError = kTableNoError;
  setCurrent(false);
  if (!isOpen() || recordCount_ == 0) {
    env().lastError = kTableNotOpen;
    return false;
  }
  MontaChave(key);
  int low = 0;
  int high = recordCount_ - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    if (!readKeyAt(middle)) return false;
    const int order = ComparaChave(keyBuilt_, keyRead_);
    if (order == 0) {
      currentIndex_ = middle;
      setCurrent(true);
      return true;
    }
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  currentIndex_ = low;
  return false;
}

bool REGFIXO::readKeyAt(int index) {
  if (!PosicionaReg(index)) return false;
  ++env().recordReads;
  const auto got = FileRead(handle_, keyRead_, static_cast<std::uint32_t>(keyLength_));
  if (static_cast<int>(got) != keyLength_) return false;
  keyRead_[keyLength_] = '\0';
  return true;
}

bool REGFIXO::Le(const char* key) { return Busca(key) && LeReg(RegAtual()); }

bool REGFIXO::Localiza(const char* key) {
  env().lastError = kTableNoError;
  if (!isOpen() || NRegs() == 0) {
    setCurrent(false);
    env().lastError = kTableNotOpen;
    return false;
  }
  Busca(key);
  return LeReg(RegAtual());
}

bool REGFIXO::Primeiro() { return LeReg(0); }

bool REGFIXO::Ultimo() { return LeReg(NRegs() - 1); }

bool REGFIXO::Proximo(int n) { return moveBy(n); }

bool REGFIXO::Anterior(int n) { return moveBy(-static_cast<std::int64_t>(n)); }

bool REGFIXO::moveBy(std::int64_t delta) {
  env().lastError = kTableNoError;
  if (!isOpen()) {
    setCurrent(false);
    env().lastError = kTableNotOpen;
    return false;
  }
  const std::int64_t target = RegAtual() + delta;
  if (target < 0 || target >= NRegs()) {
    setCurrent(false);
    return false;
  }
  return LeReg(static_cast<int>(target));
}

bool REGFIXO::Faixa(const char* lower, const char* upper) {
  const int savedKeyLength = keyLength_;
  LimpaFaixa();
  env().lastError = kTableNoError;
  if (!layout_.rangeAllowed) {
    env().lastError = kTableNoRanges;
    return false;
  }
  if (upper == nullptr) return true;
  if (lower == nullptr) lower = "";
  // The range works on the lower text's prefix of the key.
  keyLength_ = std::clamp(static_cast<int>(std::strlen(lower)), 0, savedKeyLength);
  if (!Busca(lower)) {
    keyLength_ = savedKeyLength;
    rangeStart_ = 0;
    recordCount_ = 0;
    return true;
  }
  const int found = currentIndex_;
  int first = found;
  while (first > 0 && readKeyAt(first - 1)) {
    if (ComparaChave(keyBuilt_, keyRead_) != 0) break;
    --first;
  }
  MontaChave(upper);
  int end = found + 1;
  while (readKeyAt(end)) {
    if (ComparaChave(keyRead_, keyBuilt_) > 0) break;
    ++end;
  }
  keyLength_ = savedKeyLength;
  rangeStart_ = first;
  recordCount_ = std::max(end - first, 0);
  currentIndex_ = 0;
  return Primeiro();
}

bool REGFIXO::LimpaFaixa() {
  if (!isOpen()) return false;
  rangeStart_ = 0;
  recordCount_ = totalCount_;
  return true;
}

}  // namespace kx::data
