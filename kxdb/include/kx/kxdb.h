// kxdb32: tables of fixed-length records in ".dat" files, each kept in step
// with up to ten B-tree index files (".idx"). Callers take a connection bound
// to a data folder, open or create one table on it, attach indexes, choose the
// current order and then read, walk, insert, rewrite and delete records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/platform/abi.h"

#define KXDB_API extern "C" KX_EXPORT
#define KXDB_CALL KX_STDCALL

// A connection handle, 1..40.
using CONEXAO = std::int32_t;

// Result codes.
inline constexpr std::int32_t DB_OK = 0;
inline constexpr std::int32_t DB_ERRO = -1;
inline constexpr std::int32_t DB_NAO_ENCONTRADO = -2;
inline constexpr std::int32_t DB_SEM_SLOT = -3;
inline constexpr std::int32_t DB_CABECALHO_INVALIDO = -4;
inline constexpr std::int32_t DB_HANDLE_INVALIDO = -5;
inline constexpr std::int32_t DB_FIM_ARQUIVO = -6;
inline constexpr std::int32_t DB_ERRO_GRAVACAO = -7;
inline constexpr std::int32_t DB_ERRO_LEITURA = -8;
inline constexpr std::int32_t DB_ARQUIVO_BLOQUEADO = -9;
inline constexpr std::int32_t DB_CAMPO_INVALIDO = -11;
inline constexpr std::int32_t DB_REGISTRO_EXCLUIDO = -20;
inline constexpr std::int32_t DB_CANCELADO = -21;
inline constexpr std::int32_t DB_SEM_MEMORIA = -22;

// Open flags (DBASE_Abre, DBASE_Cria; the low 16 bits also apply to indexes).
inline constexpr std::uint32_t DB_LEITURA_ESCRITA = 0x02;
inline constexpr std::uint32_t DB_EXCLUSIVO = 0x10;
inline constexpr std::uint32_t DB_NEGA_ESCRITA = 0x20;
inline constexpr std::uint32_t DB_COMPARTILHADO = 0x40;
inline constexpr std::uint32_t DB_CRIA = 0x1000;
inline constexpr std::uint32_t DB_NAO_ESPERA = 0x80000000u;
// Index flags (DBASE_AssociaIndiceId).
inline constexpr std::uint32_t DB_DUPLICADAS = 0x10000;
inline constexpr std::uint32_t DB_CRIA_INDICE = 0x20000;

// Field types.
enum TIPOCAMPO : std::uint16_t {
  TC_TEXTO = 0,
  TC_INT8 = 1,
  TC_INT16 = 2,
  TC_UINT16 = 3,
  TC_INT32 = 4,
  TC_LONG = 5,
  TC_FLOAT = 6,
  TC_DOUBLE = 7,
  TC_DATA = 8,
  TC_HORA = 9,
  TC_NUMERICO = 10,
  TC_FLAG = 11,
};

#pragma pack(push, 1)
// A field descriptor, stored as such in the table file.
struct CAMPO {
  char nome[15];          // NUL-terminated, matched without regard to case
  std::uint16_t tipo;     // TIPOCAMPO
  std::uint16_t tamanho;  // stored width of the text types 0 and 10
  std::uint16_t decimais;
};
// A table's structure: the field count and the descriptors.
struct ESTRUTURA {
  std::uint16_t nCampos;
  CAMPO* campos;
};
// A saved index position (DBASE_Posiciona).
struct POSICAO {
  std::int32_t registro;
  char chave[256];
};
#pragma pack(pop)

static_assert(sizeof(CAMPO) == 21);
static_assert(offsetof(CAMPO, tipo) == 15 && offsetof(CAMPO, tamanho) == 17 &&
              offsetof(CAMPO, decimais) == 19);
static_assert(sizeof(ESTRUTURA) == 2 + sizeof(void*));
static_assert(offsetof(ESTRUTURA, campos) == 2);
static_assert(sizeof(POSICAO) == 260 && offsetof(POSICAO, chave) == 4);

// Connections and tables.
KXDB_API std::int32_t KXDB_CALL DBASE_Conecta(CONEXAO* conexao, const char* diretorio);
KXDB_API std::int32_t KXDB_CALL DBASE_Desconecta(CONEXAO conexao);
KXDB_API std::int32_t KXDB_CALL DBASE_Abre(CONEXAO conexao, const char* tabela,
                                           std::uint32_t flags);
KXDB_API std::int32_t KXDB_CALL DBASE_Cria(CONEXAO conexao, const char* tabela,
                                           const ESTRUTURA* estrutura, std::uint32_t flags);
KXDB_API std::int32_t KXDB_CALL DBASE_Fecha(CONEXAO conexao);
KXDB_API std::int32_t KXDB_CALL DBASE_Flush(CONEXAO conexao);
KXDB_API std::int32_t KXDB_CALL DBASE_ApagaArquivo(CONEXAO conexao);
KXDB_API std::int32_t KXDB_CALL DBASE_LeEstrutura(CONEXAO conexao, ESTRUTURA* estrutura,
                                                  std::int32_t* bytes);
KXDB_API std::int32_t KXDB_CALL DBASE_NRegistros(CONEXAO conexao);
KXDB_API std::int32_t KXDB_CALL DBASE_UltimaGravacao(CONEXAO conexao, std::int32_t* ano,
                                                     std::int32_t* mes, std::int32_t* dia,
                                                     std::int32_t* hora, std::int32_t* minuto,
                                                     std::int32_t* segundo);
KXDB_API std::int32_t KXDB_CALL DBASE_AlteraUltimaGravacao(CONEXAO conexao, std::int32_t ano,
                                                           std::int32_t mes, std::int32_t dia,
                                                           std::int32_t hora, std::int32_t minuto,
                                                           std::int32_t segundo);
KXDB_API const char* KXDB_CALL DBASE_ErroLiteral(std::int32_t codigo);

// Indexes.
KXDB_API std::int32_t KXDB_CALL DBASE_AssociaIndiceId(CONEXAO conexao, const char* indice,
                                                      std::int32_t campo, std::uint32_t flags);
KXDB_API std::int32_t KXDB_CALL DBASE_AssociaIndice(CONEXAO conexao, const char* indice,
                                                    const char* campo, std::uint32_t flags);
KXDB_API std::int32_t KXDB_CALL DBASE_IndiceAtualId(CONEXAO conexao, std::int32_t campo);
KXDB_API std::int32_t KXDB_CALL DBASE_IndiceAtual(CONEXAO conexao, const char* campo);

// Reading and navigation. `chave` points to a value of the current index's
// field type, or to an int32 record number in record-number order.
KXDB_API std::int32_t KXDB_CALL DBASE_Le(CONEXAO conexao, const void* chave, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Localiza(CONEXAO conexao, const void* chave, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Existe(CONEXAO conexao, const void* chave);
KXDB_API std::int32_t KXDB_CALL DBASE_Posiciona(CONEXAO conexao, POSICAO* posicao, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Primeiro(CONEXAO conexao, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Ultimo(CONEXAO conexao, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Proximo(CONEXAO conexao, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Anterior(CONEXAO conexao, void* registro);

// Writing.
KXDB_API std::int32_t KXDB_CALL DBASE_Insere(CONEXAO conexao, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Grava(CONEXAO conexao, void* registro);
KXDB_API std::int32_t KXDB_CALL DBASE_Exclui(CONEXAO conexao);
KXDB_API std::int32_t KXDB_CALL DBASE_ProtegeAreaReg(CONEXAO conexao, std::uint16_t offset,
                                                     std::uint16_t tamanho);

// Copy, locks and maintenance. `dono` is the window that owns the progress
// window (null: none); `texto` the text shown in it.
KXDB_API std::int32_t KXDB_CALL DBASE_Copia(CONEXAO conexao, const char* destino, void* dono,
                                            const char* texto);
KXDB_API std::int32_t KXDB_CALL DBASE_Lock(CONEXAO conexao, std::int32_t operacao,
                                           std::int32_t arquivoInteiro);
KXDB_API std::int32_t KXDB_CALL DBASE_TrataLockDireto(CONEXAO conexao, std::int32_t valor);
KXDB_API std::int32_t KXDB_CALL DBASE_Indexa(CONEXAO conexao, void* dono, const char* texto);
KXDB_API std::int32_t KXDB_CALL DBASE_Compacta(CONEXAO conexao, void* dono, const char* texto);
KXDB_API std::int32_t KXDB_CALL DBASE_AtualizaEstrutura(CONEXAO conexao, const ESTRUTURA* estrutura,
                                                        void* naoUsado, const char* texto);
