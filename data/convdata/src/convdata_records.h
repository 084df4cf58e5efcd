// The records convdata shares with the front-end. Packed, little-endian;
// layouts checked for the 32-bit product.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::data {

enum : std::int32_t {
  OBJ_CONV = 1,
  OBJ_CONVFUNC = 2,
  OBJ_MSGCONV = 6,
};

enum : std::uint32_t {
  DrvCONVENIO_Capacidades = 0x132,
  DrvCONVENIO_ConsultaFuncionario = 0x133,
  DrvCONVENIO_Reservado134 = 0x134,
  DrvCONVENIO_MontaComprovante = 0x135,
  DrvCONVENIO_LeLinha = 0x136,
  DrvCONVENIO_Reservado137 = 0x137,
  DrvCONVENIO_NumeroPDV = 0x138,
  // From here to 0x153 the codes form one block: ConvData::onMessage tests for the range between
  // PBMAtiva and PBMFuncao1020, so these two must remain the lowest and the highest.
  DrvCONVENIO_PBMAtiva = 0x146,
  DrvCONVENIO_PBMAutoriza = 0x147,
  DrvCONVENIO_PBMConsultaItem = 0x148,
  DrvCONVENIO_PBMIncluiItem = 0x149,
  DrvCONVENIO_PBMRetiraItem = 0x14A,
  DrvCONVENIO_PBMFinaliza = 0x14B,
  DrvCONVENIO_PBMReservado14C = 0x14C,
  DrvCONVENIO_PBMLeCupom = 0x14D,
  DrvCONVENIO_PBMErroLiteral = 0x14E,
  DrvCONVENIO_PBMNumItens = 0x14F,
  DrvCONVENIO_PBMReservado150 = 0x150,
  DrvCONVENIO_PBMTotal = 0x151,
  DrvCONVENIO_PBMSeleciona = 0x152,
  DrvCONVENIO_PBMFuncao1020 = 0x153,
};

// The same bits serve as the mask of wanted services, as the stored selection and as capability
// flags.
inline constexpr std::uint32_t PBM_EPHARMA = 0x400;
inline constexpr std::uint32_t PBM_VIDALINK = 0x400000;

#pragma pack(push, 1)
// Each text has one byte more than its field in the file, for the terminator: 7 + 1 and 40 + 1 put
// Numero at offset 49, which only packing allows.
struct REGCONV {
  char Codigo[8];
  char Nome[41];
  std::int32_t Numero;
  std::uint32_t Flags;
};

// The reserved gaps are part of the layout: 17 + 41 + 15 puts Empresa at 73, and 8 + 5 more puts
// Valor at 86.
struct REGCONVFUNC {
  char Chave[17];
  char Nome[41];
  char Reservado1[15];
  char Empresa[8];
  char Reservado2[5];
  double Valor;
  char Reservado3[2];
  std::int32_t Numero;
};

struct REGMSGCONV {
  char Codigo[8];
  char Texto[513];
};

struct REGCAPACIDADES {
  std::uint32_t Flags;
  std::uint32_t Selecao;
  char Reservado[21];
};

struct REGCOMPROVANTE {
  std::int32_t Tipo;
  double Valor;
  std::int32_t Reservado;
  std::int32_t Vias;
  const char* Convenio;
  const char* Empresa;
  const char* Matricula;
  const char* Funcionario;
  std::uint32_t Cupom;
};

struct REGNUMEROPDV {
  std::int32_t Reservado;
  std::int32_t NumeroPDV;
};

struct REQPBM {
  char* Cartao;  // 0x14D: receives the coupon line
  std::int32_t ValorA;
  std::int32_t ValorB;
  std::int32_t Numero;
  // When not null it must have room for PbmClient::kLineRoom bytes, the bound used by the e-Pharma
  // client's copy.
  char* Autorizacao;  // also the closing's authorization number
  const char* EAN;
  std::int32_t Quantidade;
  std::int32_t Reservado;
  double Valor1;
  double Valor2;
};
#pragma pack(pop)

static_assert(sizeof(REGCONV) == 57 && offsetof(REGCONV, Numero) == 49 &&
              offsetof(REGCONV, Flags) == 53);
static_assert(sizeof(REGCONVFUNC) == 100 && offsetof(REGCONVFUNC, Nome) == 17 &&
              offsetof(REGCONVFUNC, Empresa) == 73 && offsetof(REGCONVFUNC, Valor) == 86 &&
              offsetof(REGCONVFUNC, Numero) == 96);
static_assert(sizeof(REGMSGCONV) == 521);
static_assert(sizeof(REGCAPACIDADES) == 29);
static_assert(offsetof(REGCOMPROVANTE, Valor) == 4 && offsetof(REGCOMPROVANTE, Vias) == 16 &&
              offsetof(REGCOMPROVANTE, Convenio) == 20);
// Checked only with 4-byte pointers: four of them from offset 20 put Cupom at 36, while 8-byte
// ones would put it at 52.
static_assert(sizeof(void*) != 4 || (offsetof(REGCOMPROVANTE, Cupom) == 36));
static_assert(offsetof(REGNUMEROPDV, NumeroPDV) == 4);
static_assert(sizeof(void*) != 4 ||
              (offsetof(REQPBM, Numero) == 12 && offsetof(REQPBM, Autorizacao) == 16 &&
               offsetof(REQPBM, EAN) == 20 && offsetof(REQPBM, Quantidade) == 24 &&
               offsetof(REQPBM, Valor1) == 32 && offsetof(REQPBM, Valor2) == 40 &&
               sizeof(REQPBM) == 48));

}  // namespace kx::data
