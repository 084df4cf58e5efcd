// The customer module's two table objects: a customer's statement and the
// customer table, both read/write table objects over the table library.
#pragma once
#include <array>
#include <cstdint>

#include "kx/data/customer_forms.h"
#include "kx/data/datobj.h"

namespace kx::data {

// One customer's statement in "<store folder>extrato\".
class DATOBJ_CC final : public DATOBJ {
 public:
  DATOBJ_CC();
  // Connects to `directory` + "extrato", making that folder when missing;
  // a folder path that would not fit is refused, never cut.
  std::int32_t Conecta(const char* directory) override;
  // Opens the statement of `customerCode` with `flags`; a missing statement
  // is created first (only when no other checkout created it meanwhile).
  std::int32_t AbreCliente(const char* customerCode, std::uint32_t flags);
  void Exporta(void*) override {}

  std::uint8_t* entry() { return record_.data(); }
  const std::uint8_t* entry() const { return record_.data(); }
  void clearEntry() { record_.fill(0); }

 private:
  std::int32_t createMissing(std::uint32_t flags);

  std::array<std::uint8_t, statement::kRecordLength + 1> record_{};
  char name_[13] = {};
};

// The customer table PDVCNCLI with its three indexes.
class DATOBJ_CLIENTES final : public DATOBJ {
 public:
  DATOBJ_CLIENTES();
  void DepoisLer() override;
  void Exporta(void*) override {}
  const std::uint8_t* data() const { return record_.data(); }

 private:
  std::array<std::uint8_t, customer::kRecordLength + 1> record_{};
};

// Where a field lies in a record of the two tables.
std::size_t customerOffset(std::uint16_t field);
std::size_t entryOffset(std::uint16_t field);

}  // namespace kx::data
