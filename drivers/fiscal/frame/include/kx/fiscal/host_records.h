// The host's records read into plain values, every read bounded: fixed
// text fields up to their size, text pointers up to a limit, message lines
// no further than the record's eight entries, amounts copied out of their
// unaligned places. A record the driver cannot use is a clear error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kx/fiscal/records.h"

namespace kx::fiscal {

// The longest host text a driver takes from a pointer.
inline constexpr std::size_t kHostTextLimit = 1024;

struct Payment {
  std::int32_t modalidade = 0;
  std::int32_t subModalidade = 0;
  std::string nome;
  std::string complemento;
  double valor = 0;
};

struct Sale {
  double desconto = 0;
  double acrescimo = 0;
  double total = 0;
  bool vinculado = false;
  std::string idConsumidor;
  std::string nomeConsumidor;
  std::string enderecoConsumidor;
  std::vector<std::string> mensagens;  // as the driver's MessageLines rule reads them
  std::vector<Payment> pagamentos;
};

// How a driver reads the message entries of a coupon's closing record; each
// printer family has its own rule.
enum class MessageLines {
  kToNullOrEmpty,  // stop at the first null or empty entry
  kToNull,         // stop at the first null entry; empty ones are lines
  kEveryNonNull,   // every entry that is not null; empty ones are lines
};

// Reads a coupon's closing record, its message entries among the first
// `maxMessages` (never more than the record's eight) by `rule`.
// DRVRET_PARAMETRO for a null record or a negative payment count, else 0.
std::int32_t readSale(const FISCAL_VENDA* sale, std::int32_t maxMessages, Sale* out,
                      MessageLines rule = MessageLines::kToNullOrEmpty);

struct Item {
  std::string nome;
  std::string codigo;
  std::string unidade;
  double quantidade = 0;
  double precoUnitario = 0;
  double desconto = 0;
  char aliquota = 0;
  std::string codigoEan;
  std::uint16_t numItem = 0;
  double totalItem = 0;     // the host's own item total; 0 when it has none
  double descontoItem = 0;  // the host's own item discount
};

// DRVRET_PARAMETRO for a null record, else 0.
std::int32_t readItem(const FISCAL_ITEM* item, Item* out);

}  // namespace kx::fiscal
