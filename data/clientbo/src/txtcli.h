// TXTCLI of the back-office customer module: customer codes by document
// (CCLIB2.TXT) and customer data by code (CCLID.TXT), each a fixed-record
// text table in the working folder.
#pragma once
#include <string>

#include "kx/data/joined_table.h"

namespace kx::data::backoffice {

class TXTCLI final : public JoinedTable {
 public:
  enum : int { kByDocument = 1, kByCode = 2 };

  explicit TXTCLI(TableEnv& env);
  bool Abre(const char* folder, const char* secondFolder, int mode) override;
  void Fecha() override;
  bool isOpen() const override;

  // The customer code of a document, "" when none: the document as the
  // file's key, then with a '1' for its first character.
  std::string codeOfDocument(const char* folder, const char* document);
  // Reads the customer's data line; true when found.
  bool readCustomer(const char* folder, const char* code);
  // The REGCLIENTE of the customer read (328 bytes).
  void Exporta(void* output) override;

 private:
  using JoinedTable::drivingPart;
  const REGFIXO* drivingPart() const override;
  bool readAt(REGFIXO& part, int index) override;

  REGFIXO codes_;  // TXTCLICOD
  REGFIXO data_;   // TXTCLIDADOS
};

}  // namespace kx::data::backoffice
