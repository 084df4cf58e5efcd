// The front-end's records of products, users, salespeople and customers.
// Both the text-file and the table-file data modules fill them, so their
// layouts live here once. Packed, little-endian; the sizes are the contract.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/dates.h"

#pragma pack(push, 1)

// A product, with special prices and any running promotion already applied.
struct REGPLU {
  char CODIGO[8];
  char EAN[14];
  char DESCR[41];
  double PRECO;
  double PRECO2;  // second price; the regular price while a promotion runs
  double DESCONTO;
  std::int32_t DEPTO;
  char UNIDADE[3];
  std::uint8_t SITTRIB;
  std::uint8_t reserved1[16];
  std::uint8_t USAPESO;
  std::uint8_t PEDEVEND;
  std::uint8_t TEMDESC;
  std::uint8_t PEDEPRECO;
  double VALOR1;
  double PRECOS[20];  // PRECO1 .. PRECOK
  double VALOR2;
  double VALOR3;
  std::uint8_t DABAIXA;
  double VALOR4;
  char LABO[21];
  std::int16_t NUMERO1;
  double EMINIMO;
  std::int32_t RESERV;
  std::uint8_t INATIVO;
  char GENERIC[8];
  std::int16_t NUMERO2;
  char TEXTO[14];
};

// A user of the checkout.
struct REGUSU {
  char Codigo[9];
  char Nome[41];
  char Senha[9];
  std::int32_t Tipo;
  std::int32_t Atributos[3];
  REGTEMPO DataHora;
  char Texto[17];
};

// A salesperson.
struct REGVEND {
  char Codigo[9];
  char Nome[41];
};

// A customer.
struct REGCLI {
  char Codigo[17];
  std::uint8_t Status;
  double Limite;
  char Nome[36];
  std::uint8_t reserved[17];
};

#pragma pack(pop)

static_assert(sizeof(REGPLU) == 368);
static_assert(offsetof(REGPLU, EAN) == 8 && offsetof(REGPLU, DESCR) == 22);
static_assert(offsetof(REGPLU, PRECO) == 63 && offsetof(REGPLU, PRECO2) == 71);
static_assert(offsetof(REGPLU, DESCONTO) == 79 && offsetof(REGPLU, DEPTO) == 87);
static_assert(offsetof(REGPLU, UNIDADE) == 91 && offsetof(REGPLU, SITTRIB) == 94);
static_assert(offsetof(REGPLU, USAPESO) == 111 && offsetof(REGPLU, PEDEPRECO) == 114);
static_assert(offsetof(REGPLU, VALOR1) == 115 && offsetof(REGPLU, PRECOS) == 123);
static_assert(offsetof(REGPLU, VALOR2) == 283 && offsetof(REGPLU, VALOR3) == 291);
static_assert(offsetof(REGPLU, DABAIXA) == 299 && offsetof(REGPLU, VALOR4) == 300);
static_assert(offsetof(REGPLU, LABO) == 308 && offsetof(REGPLU, NUMERO1) == 329);
static_assert(offsetof(REGPLU, EMINIMO) == 331 && offsetof(REGPLU, RESERV) == 339);
static_assert(offsetof(REGPLU, INATIVO) == 343 && offsetof(REGPLU, GENERIC) == 344);
static_assert(offsetof(REGPLU, NUMERO2) == 352 && offsetof(REGPLU, TEXTO) == 354);

static_assert(sizeof(REGUSU) == 99);
static_assert(offsetof(REGUSU, Nome) == 9 && offsetof(REGUSU, Senha) == 50);
static_assert(offsetof(REGUSU, Tipo) == 59 && offsetof(REGUSU, Atributos) == 63);
static_assert(offsetof(REGUSU, DataHora) == 75 && offsetof(REGUSU, Texto) == 82);

static_assert(sizeof(REGVEND) == 50);
static_assert(offsetof(REGVEND, Nome) == 9);

static_assert(sizeof(REGCLI) == 79);
static_assert(offsetof(REGCLI, Status) == 17 && offsetof(REGCLI, Limite) == 18);
static_assert(offsetof(REGCLI, Nome) == 26);

#pragma pack(push, 1)
// The header date and time of a table's working copy (bytes 0-3 not written).
struct REGDATAARQUIVO {
  std::uint8_t reserved[4];
  char Data[9];
  char Hora[7];
};
#pragma pack(pop)

static_assert(sizeof(REGDATAARQUIVO) == 20);
static_assert(offsetof(REGDATAARQUIVO, Data) == 4 && offsetof(REGDATAARQUIVO, Hora) == 13);
