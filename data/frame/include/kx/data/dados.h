// The data-object message set shared by every data module: the folder block
// of message 0x101, the request block of the object messages, the message
// numbers, position codes and results.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/data/records.h"
#include "kx/driverproc.h"

extern "C" struct KXRFCONTEXT;

namespace kx::data {

enum : std::uint32_t {
  DrvDADOS_Diretorios = 0x101,
  DrvDADOS_CriaObjeto = 0x102,
  DrvDADOS_DestroiObjeto = 0x103,
  DrvDADOS_Abre = 0x104,
  DrvDADOS_Fecha = 0x105,
  DrvDADOS_Le = 0x106,
  DrvDADOS_Localiza = 0x107,
  DrvDADOS_VerificaCarga = 0x108,
  DrvDADOS_Atualiza = 0x109,
  DrvDADOS_DataArquivo = 0x10A,
  DrvDADOS_ErroLiteral = 0x10B,
  DrvDADOS_Faixa = 0x10C,
  DrvDADOS_ConfereValor = 0x10D,
};

enum : std::int32_t {
  DADOS_OK = 0,
  DADOS_ERRO = -1,
  DADOS_ERRO_CONEXAO = -4,
  DADOS_FAIXA_NAO_SUPORTADA = -6,
  DADOS_NAO_ENCONTRADO = -11,
  DADOS_OBJETO_INVALIDO = -12,
  DADOS_SEM_MEMORIA = -15,
};

// REQDADOS position codes; any other positive n moves n records forward, a
// negative n moves -n records back.
enum : std::int32_t {
  POS_CHAVE = 0,
  POS_PRIMEIRO = 0x8000,
  POS_ULTIMO = 0x8001,
};

inline constexpr std::size_t kKeyTextSize = 85;
// Folder texts are kept in buffers of this size (at most 127 characters).
inline constexpr std::size_t kFolderSize = 128;
// DrvDADOS_ErroLiteral writes into a caller's buffer of at least this size.
inline constexpr std::size_t kErrorTextSize = 128;

#pragma pack(push, 1)
struct DIRDADOS {
  char* Diretorio1;  // the working copy; ends with its separator
  char* Diretorio2;  // where fresh copies come from; ends with its separator
  std::uint32_t Reservado1;
  std::uint32_t Reservado2;
  KXRFCONTEXT* Contexto;  // null: the module's own default context
};

struct REQDADOS {
  std::int32_t Tipo;    // object kind of DrvDADOS_CriaObjeto
  std::int32_t Indice;  // 0-based; the object uses Indice + 1
  char Chave[kKeyTextSize];
  std::int32_t Posicao;
  std::int32_t Reservado1;
  std::int32_t Reservado2;
  void* Registro;  // receives the current record's export; null reads without export
  void* Objeto;    // set by DrvDADOS_CriaObjeto
  REGDATAARQUIVO* DataArquivo;
};
#pragma pack(pop)

static_assert(offsetof(REQDADOS, Indice) == 4 && offsetof(REQDADOS, Chave) == 8);
static_assert(offsetof(REQDADOS, Posicao) == 93 && offsetof(REQDADOS, Registro) == 105);
static_assert(offsetof(REQDADOS, Objeto) == 105 + sizeof(void*));
static_assert(sizeof(void*) != 4 || sizeof(REQDADOS) == 117);
static_assert(sizeof(void*) != 4 || sizeof(DIRDADOS) == 20);
static_assert(sizeof(void*) != 4 || offsetof(DIRDADOS, Contexto) == 16);

}  // namespace kx::data
