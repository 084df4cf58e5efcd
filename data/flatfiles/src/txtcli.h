// TXTCLI: customers by code (cclib.txt) or by name (cclin.txt); a refresh
// also brings cclid.txt and cclib2.txt.
#pragma once
#include "kx/data/regfixo.h"

namespace kx::data {

class TXTCLI : public REGFIXO {
 public:
  explicit TXTCLI(TableEnv& env);
  bool Abre(const char* folder, const char* secondFolder, int mode) override;
  void Fecha() override;
  bool Atualiza(const char* first, const char* second) override;
  int NRegs() const override;
  int RegAtual() const override;
  bool Busca(const char* key) override;
  bool LeReg(int index) override;
  bool Primeiro() override;
  bool Ultimo() override;
  bool Proximo(int n) override;
  bool Anterior(int n) override;
  void Exporta(void* output) override;
  bool isOpen() const override { return code_.isOpen(); }

 private:
  REGFIXO* part();
  const REGFIXO* part() const;
  bool move(long target);

  REGFIXO code_;
  REGFIXO name_;
  REGFIXO data_;
  REGFIXO codeCopy_;  // cclib2.txt, refreshed only
};

}  // namespace kx::data
