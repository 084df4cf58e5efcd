// TXTPLU: the product object of the text-file module. It joins six tables:
// the product base file, the bar-code (EAN) and description indexes, the
// special prices, the promotions and the product list, and exports each
// product as a REGPLU with special prices and a running promotion applied.
#pragma once
#include "kx/data/regfixo.h"

namespace kx::data {

// Which table drives the reads (REQDADOS index number + 1).
enum : int {
  kPluByCode = 1,
  kPluByEan = 2,
  kPluByDescription = 3,
  kPluByList = 4,
};

class TXTPLU : public REGFIXO {
 public:
  // `codeIsEan`: a read by code looks the key up in the EAN index (the
  // module's setting, read where it lives so a change applies at once).
  TXTPLU(TableEnv& env, const bool& codeIsEan);

  bool Abre(const char* folder, const char* secondFolder, int mode) override;
  void Fecha() override;
  bool Atualiza(const char* first, const char* second) override;
  int NRegs() const override;
  int RegAtual() const override;
  bool LeReg(int index) override;
  bool Busca(const char* key) override;
  bool Localiza(const char* key) override;
  bool Primeiro() override;
  bool Ultimo() override;
  bool Proximo(int n) override;
  bool Anterior(int n) override;
  void Exporta(void* output) override;
  bool isOpen() const override { return base_.isOpen(); }

 private:
  REGFIXO* drivingPart();
  const REGFIXO* drivingPart() const;
  bool join(REGFIXO* part, long target);

  const bool& codeIsEan_;
  REGFIXO base_;
  REGFIXO ean_;
  REGFIXO description_;
  REGFIXO special_;
  REGFIXO promotion_;
  REGFIXO list_;
};

}  // namespace kx::data
