// Every export runs its body through this: a bad handle answers -5, and no
// exception (out of memory) ever reaches the caller.
#pragma once
#include <new>

#include "connection.h"

namespace kx::kxdb {

template <typename Body>
std::int32_t withConnection(CONEXAO handle, Body body) {
  Connection* c = connectionOf(handle);
  if (c == nullptr) return DB_HANDLE_INVALIDO;
  try {
    return body(*c);
  } catch (const std::bad_alloc&) {
    return DB_SEM_MEMORIA;
  }
}

// The same, for operations that need an open table.
template <typename Body>
std::int32_t withTable(CONEXAO handle, Body body) {
  return withConnection(handle, [&](Connection& c) -> std::int32_t {
    if (c.table == 0) return DB_ERRO;
    return body(c);
  });
}

}  // namespace kx::kxdb
