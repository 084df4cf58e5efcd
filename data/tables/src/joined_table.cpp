#include "kx/data/joined_table.h"

namespace kx::data {

int JoinedTable::NRegs() const {
  const REGFIXO* part = drivingPart();
  return part != nullptr ? part->NRegs() : 0;
}

int JoinedTable::RegAtual() const {
  const REGFIXO* part = drivingPart();
  return part != nullptr ? part->RegAtual() : 0;
}

bool JoinedTable::moveTo(REGFIXO* part, long target) {
  setCurrent(false);
  if (part == nullptr || part->NRegs() == 0) return false;
  if (target < 0 || target >= part->NRegs()) return false;
  return readAt(*part, static_cast<int>(target));
}

bool JoinedTable::LeReg(int index) { return moveTo(drivingPart(), index); }

bool JoinedTable::Primeiro() { return moveTo(drivingPart(), 0); }

bool JoinedTable::Ultimo() { return moveTo(drivingPart(), static_cast<long>(NRegs()) - 1); }

bool JoinedTable::Proximo(int n) {
  env().lastError = kTableNoError;
  return moveTo(drivingPart(), static_cast<long>(RegAtual()) + n);
}

bool JoinedTable::Anterior(int n) {
  env().lastError = kTableNoError;
  return moveTo(drivingPart(), static_cast<long>(RegAtual()) - n);
}

}  // namespace kx::data
