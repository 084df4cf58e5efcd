#include "txtcli.h"

#include <cstring>

#include "kx/data/fields.h"

namespace kx::data {

TXTCLI::TXTCLI(TableEnv& env)
    : JoinedTable(env, {"CLIB", "cclib.txt", 27}),
      code_(env, {"CLIB", "cclib.txt", 27}),
      name_(env, {"CLIN", "cclin.txt", 45, true}),
      // Refreshed only, never opened here: whatever tag their files carry.
      data_(env, {nullptr, "cclid.txt", 68}),
      codeCopy_(env, {nullptr, "cclib2.txt", 37}) {}

bool TXTCLI::Abre(const char* folder, const char* secondFolder, int mode) {
  Fecha();
  forgetHeaderDate();
  if (!code_.Abre(folder, secondFolder, mode)) return false;
  name_.Abre(folder, secondFolder, mode);
  return true;
}

void TXTCLI::Fecha() {
  code_.Fecha();
  name_.Fecha();
  setCurrent(false);
}

bool TXTCLI::Atualiza(const char* first, const char* second) {
  forgetHeaderDate();
  setCurrent(false);
  if (!code_.Atualiza(first, second)) return false;
  name_.Atualiza(first, second);
  data_.Atualiza(first, second);
  codeCopy_.Atualiza(first, second);
  return true;
}

const REGFIXO* TXTCLI::drivingPart() const {
  switch (indexNumber()) {
    case 1:
      return &code_;
    case 2:
      return &name_;
    default:
      return nullptr;
  }
}

bool TXTCLI::Busca(const char* key) {
  env().lastError = kTableNoError;
  setCurrent(false);
  REGFIXO* p = drivingPart();
  const bool found = p != nullptr && p->Busca(key);
  setCurrent(found);
  return found;
}

bool TXTCLI::readAt(REGFIXO& part, int index) {
  const bool read = part.LeReg(index);
  setCurrent(read);
  return read;
}

void TXTCLI::Exporta(void* output) {
  if (output == nullptr) return;
  REGCLI customer;
  std::memset(&customer, 0, sizeof customer);
  if (indexNumber() == 2) {
    textField(customer.Nome, name_.record(), 0, 35);
    codeField(customer.Codigo, name_.record(), 35, 8);
  } else {
    codeField(customer.Codigo, code_.record(), 0, 16);
    customer.Status = digitField(code_.record(), 16);
    customer.Limite = valueField(code_.record(), 17, 10, 2);
  }
  std::memcpy(output, &customer, sizeof customer);
}

}  // namespace kx::data
