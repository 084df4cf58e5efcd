// TXTUSU: the user table cusub.txt in any of its three stored forms.
#pragma once
#include "kx/data/regfixo.h"
#include "kx/data/user_forms.h"

namespace kx::data {

class TXTUSU : public REGFIXO {
 public:
  explicit TXTUSU(TableEnv& env);
  bool Abre(const char* folder, const char* secondFolder, int mode) override;
  int ConfereValor(const char* text) override;
  void Exporta(void* output) override;

 protected:
  // A fresh copy may bring any of the three forms.
  bool checkCopy(const std::string& path, const char* folder) override;

 private:
  // The current record in clear form; false when it fails its form's check.
  bool clearRecord(char* clear) const;

  userforms::Form form_ = userforms::Form::kUsuj;
};

}  // namespace kx::data
