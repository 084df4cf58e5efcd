// TXTPLU: opening, refreshing, searching and walking the joined product tables.
#include "kx/data/txtplu.h"

#include <string>

namespace kx::data {
namespace {

constexpr int kCodeWidth = 7;
constexpr int kEanCodeAt = 13;          // plu01.txt: the product code after the EAN
constexpr int kDescriptionCodeAt = 40;  // plu02.txt, plu02s.txt: after the description

std::string codeAt(const REGFIXO& part, int position) {
  return std::string(part.record() + position, kCodeWidth);
}

}  // namespace

TXTPLU::TXTPLU(TableEnv& env, const bool& codeIsEan)
    : JoinedTable(env, {"PLUB", "plubase.txt", 194}),
      codeIsEan_(codeIsEan),
      base_(env, {"PLUB", "plubase.txt", 194}),
      ean_(env, {"PLU1", "plu01.txt", 20}),
      description_(env, {"PLU2", "plu02.txt", 47, true}),
      special_(env, {"PLU3", "plu03.txt", 57}),
      promotion_(env, {"PLU4", "plu04.txt", 33}),
      list_(env, {"PLU2", "plu02s.txt", 47, true}) {}

bool TXTPLU::Abre(const char* folder, const char* secondFolder, int mode) {
  Fecha();
  forgetHeaderDate();
  if (!base_.Abre(folder, secondFolder, mode)) return false;
  for (REGFIXO* part : {&ean_, &description_, &special_, &promotion_, &list_}) {
    part->Abre(folder, secondFolder, mode);
  }
  return true;
}

void TXTPLU::Fecha() {
  for (REGFIXO* part : {&base_, &ean_, &description_, &special_, &promotion_, &list_}) {
    part->Fecha();
  }
  setCurrent(false);
}

bool TXTPLU::Atualiza(const char* first, const char* second) {
  forgetHeaderDate();
  setCurrent(false);
  if (!base_.Atualiza(first, second)) return false;
  for (REGFIXO* part : {&ean_, &description_, &special_, &promotion_, &list_}) {
    part->Atualiza(first, second);
  }
  return true;
}

const REGFIXO* TXTPLU::drivingPart() const {
  switch (indexNumber()) {
    case kPluByCode:
      return &base_;
    case kPluByEan:
      return &ean_;
    case kPluByDescription:
      return &description_;
    case kPluByList:
      return &list_;
    default:
      return nullptr;
  }
}

// Every failing step leaves the object without a current product, so a
// missing key never answers with the product of an earlier read.
bool TXTPLU::Busca(const char* key) {
  env().lastError = kTableNoError;
  setCurrent(false);
  const int index = indexNumber();
  if (index == kPluByCode && !codeIsEan_) {
    const bool found = base_.Busca(key);
    setCurrent(found);
    return found;
  }
  REGFIXO* part = index == kPluByCode ? &ean_ : drivingPart();
  if (part == nullptr) return false;
  // A failed search leaves the index at its insertion point for Localiza.
  if (!part->Busca(key) || !part->LeReg(part->RegAtual())) return false;
  const int codeAtPosition = part == &ean_ ? kEanCodeAt : kDescriptionCodeAt;
  // Read as well as found, so the join that follows reads it only once.
  if (!base_.Le(codeAt(*part, codeAtPosition).c_str())) return false;
  setCurrent(true);
  return true;
}

// A read by code that goes through the bar-code index finds the nearest
// bar code there: the base file's position belongs to the product read
// before and must not answer for a bar code that is missing.
bool TXTPLU::Localiza(const char* key) {
  if (indexNumber() != kPluByCode || !codeIsEan_) return REGFIXO::Localiza(key);
  env().lastError = kTableNoError;
  setCurrent(false);
  if (!ean_.isOpen() || ean_.NRegs() == 0) {
    env().lastError = kTableNotOpen;
    return false;
  }
  Busca(key);
  return moveTo(&ean_, ean_.RegAtual());
}

bool TXTPLU::readAt(REGFIXO& part, int index) {
  if (!part.useRecord(index)) return false;
  if (&part != &base_) {
    const int codeAtPosition = &part == &ean_ ? kEanCodeAt : kDescriptionCodeAt;
    const std::string code = codeAt(part, codeAtPosition);
    const bool alreadyRead = base_.holdsCurrentRecord() && codeAt(base_, 0) == code;
    if (!alreadyRead && !base_.Le(code.c_str())) return false;
  }
  const std::string code = codeAt(base_, 0);
  // A missing optional table only leaves its prices out.
  for (REGFIXO* extra : {&special_, &promotion_}) {
    if (extra->isOpen()) extra->Le(code.c_str());
  }
  setCurrent(true);
  return true;
}

}  // namespace kx::data
