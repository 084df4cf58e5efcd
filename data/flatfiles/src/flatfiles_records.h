// The records of flatfiles' own tables (price tables, wholesale prices,
// cancellation reasons and the rest). Packed, little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::data {

#pragma pack(push, 1)
struct REGTPAID {
  std::int32_t Id;
  char Nome[41];
  double Percentual[3];
  std::int32_t Flags;  // 1, 2, 4: percentage present; 8: the flag character is '1'
};

struct REGTPAPRECO {
  std::int32_t Id;
  char Codigo[8];
  double Preco;
};

struct REGCONCCEL {
  std::int32_t Numero1;
  std::int32_t Numero2;
  char Texto1[16];
  char Texto2[3];
};

// The cancellation reason. Its fields end at byte 41; front-ends size the
// record from them, so nothing beyond is ever written.
struct REGMOTCAN {
  std::int16_t Codigo;
  char Texto[31];
  std::int32_t Flag1;
  std::int32_t Flag2;
};

struct REGATACAREJO {
  char Codigo[14];
  std::int32_t Quantidade;
  double Preco;
};
#pragma pack(pop)

static_assert(sizeof(REGTPAID) == 73 && offsetof(REGTPAID, Percentual) == 45 &&
              offsetof(REGTPAID, Flags) == 69);
static_assert(sizeof(REGTPAPRECO) == 20 && offsetof(REGTPAPRECO, Preco) == 12);
static_assert(sizeof(REGCONCCEL) == 27 && offsetof(REGCONCCEL, Texto1) == 8 &&
              offsetof(REGCONCCEL, Texto2) == 24);
static_assert(sizeof(REGMOTCAN) == 41 && offsetof(REGMOTCAN, Flag1) == 33 &&
              offsetof(REGMOTCAN, Flag2) == 37);
static_assert(sizeof(REGATACAREJO) == 26 && offsetof(REGATACAREJO, Quantidade) == 14 &&
              offsetof(REGATACAREJO, Preco) == 18);

}  // namespace kx::data
