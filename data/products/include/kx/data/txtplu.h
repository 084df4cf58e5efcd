// TXTPLU: the product object of the text-file module. It joins six tables:
// the product base file, the bar-code (EAN) and description indexes, the
// special prices, the promotions and the product list, and exports each
// product as a REGPLU with special prices and a running promotion applied.
#pragma once
#include "kx/data/joined_table.h"

namespace kx::data {

// Which table drives the reads (REQDADOS index number + 1).
enum : int {
  kPluByCode = 1,
  kPluByEan = 2,
  kPluByDescription = 3,
  kPluByList = 4,
};

class TXTPLU : public JoinedTable {
 public:
  // `codeIsEan`: a read by code looks the key up in the EAN index (the
  // module's setting, read where it lives so a change applies at once).
  TXTPLU(TableEnv& env, const bool& codeIsEan);

  bool Abre(const char* folder, const char* secondFolder, int mode) override;
  void Fecha() override;
  bool Atualiza(const char* first, const char* second) override;
  bool Busca(const char* key) override;
  bool Localiza(const char* key) override;
  void Exporta(void* output) override;
  bool isOpen() const override { return base_.isOpen(); }

 private:
  using JoinedTable::drivingPart;
  const REGFIXO* drivingPart() const override;
  // The driving part's record, the base record it names, and the special
  // prices and promotion of that product.
  bool readAt(REGFIXO& part, int index) override;

  const bool& codeIsEan_;
  REGFIXO base_;
  REGFIXO ean_;
  REGFIXO description_;
  REGFIXO special_;
  REGFIXO promotion_;
  REGFIXO list_;
};

}  // namespace kx::data
