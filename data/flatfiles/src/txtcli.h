// TXTCLI: customers by code (cclib.txt) or by name (cclin.txt); a refresh
// also brings cclid.txt and cclib2.txt.
#pragma once
#include "kx/data/joined_table.h"

namespace kx::data {

class TXTCLI : public JoinedTable {
 public:
  explicit TXTCLI(TableEnv& env);
  bool Abre(const char* folder, const char* secondFolder, int mode) override;
  void Fecha() override;
  bool Atualiza(const char* first, const char* second) override;
  bool Busca(const char* key) override;
  void Exporta(void* output) override;
  bool isOpen() const override { return code_.isOpen(); }

 private:
  using JoinedTable::drivingPart;
  const REGFIXO* drivingPart() const override;
  bool readAt(REGFIXO& part, int index) override;

  REGFIXO code_;
  REGFIXO name_;
  REGFIXO data_;
  REGFIXO codeCopy_;  // cclib2.txt, refreshed only
};

}  // namespace kx::data
