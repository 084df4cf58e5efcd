// clientstd's message set: the statement objects the front-end creates, the
// postings, listings and reads of a customer's statement, and the customer
// lookup in the store's customer table.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "customer_objects.h"
#include "kx/data/dados.h"

namespace kx::data {

enum : std::uint32_t {
  DrvCLIENTE_FazOper = 0x108,
  DrvCLIENTE_LeExtrato = 0x109,
  DrvCLIENTE_ListaExtrato = 0x10C,
  DrvCLIENTE_Consulta = 0x10D,
};

// A statement object with the state of a listing in progress.
struct StatementObject {
  DATOBJ_CC table;
  std::int32_t position = 0;  // entries read by the listing so far
  char startDate[9] = {};
  bool listing = false;
};

class ClientService {
 public:
  static constexpr std::size_t kObjectSlots = 20;

  explicit ClientService(const char* secondFolder) : second_(secondFolder) {}

  std::int32_t create(REQDADOS* request);
  std::int32_t destroy(REQDADOS* request);
  std::int32_t post(REQDADOS* request, char* entryText);
  std::int32_t readEntry(REQDADOS* request);
  std::int32_t list(REQDADOS* request, const char* startDate);
  std::int32_t lookUp(REQDADOS* request);
  std::int32_t errorLiteral(REQDADOS* request, char* out);
  void destroyAll();
  std::size_t objectCount() const;

 private:
  StatementObject* find(const REQDADOS* request) const;
  // Reads the next entry of an open listing into the request's REGEXTRATO.
  std::int32_t nextListed(StatementObject& object, REQDADOS& request);
  void lastBalance(StatementObject& object, const char* customerCode, void* out);

  const char* second_;
  std::array<std::unique_ptr<StatementObject>, kObjectSlots> objects_;
};

}  // namespace kx::data
