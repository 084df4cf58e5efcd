// The table objects of dbfdata: products (with their additional prices and
// extension), users and salespeople, each exporting the front-end's record.
#pragma once
#include <array>
#include <memory>

#include "kx/data/datobj.h"
#include "kx/data/dbf_forms.h"

namespace kx::data {

// A table read as it is, with nothing to export of its own (the additional
// prices and the extension of a product).
class DatPart final : public DATOBJ {
 public:
  DatPart(ESTRUTURA structure, const char* table, const char* index, std::int32_t length);
  void Exporta(void*) override {}
  const std::uint8_t* data() const { return record_.data(); }
  void clear() { record_.fill(0); }

 private:
  std::array<std::uint8_t, 256> record_{};
};

class DATPLU final : public DATOBJ {
 public:
  DATPLU();
  std::int32_t Conecta(const char* directory) override;
  void Desconecta() override;
  std::int32_t Abre(std::uint32_t flags) override;
  void Fecha() override;
  void DepoisLer() override;
  void Exporta(void* out) override;
  bool Atualiza(const char* secondDirectory) override;

 private:
  std::array<std::uint8_t, dbf::product::kRecordLength> record_{};
  DatPart prices_;
  DatPart extension_;
  bool hasExtension_ = false;
};

class DATUSU final : public DATOBJ {
 public:
  DATUSU();
  void DepoisLer() override;
  void Exporta(void* out) override;

 private:
  std::array<std::uint8_t, dbf::user::kRecordLength> record_{};
};

class DATVEND final : public DATOBJ {
 public:
  DATVEND();
  void Exporta(void* out) override;

 private:
  std::array<std::uint8_t, dbf::seller::kRecordLength> record_{};
};

}  // namespace kx::data
