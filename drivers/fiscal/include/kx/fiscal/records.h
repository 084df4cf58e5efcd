// The records a host passes with the fiscal messages. They are the host's
// memory, packed, little-endian, at the offsets the front-end was built
// with. Records that hold pointers have the product's layout only where
// pointers are 4 bytes (the 32-bit product); on a 64-bit test host both sides
// compile this header, so they still agree.
//
// Fixed text fields (char[N]) are the host's bytes and need not end in a NUL:
// read them with boundedText (kx/fiscal/host_text.h), never as C strings.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/dates.h"

// Asserts an offset of the 32-bit product's layout (records with pointers).
#define KX_FISCAL_AT32(record, field, offset) \
  static_assert(sizeof(void*) != 4 || offsetof(record, field) == (offset), #record "." #field)
#define KX_FISCAL_SIZE32(record, size) \
  static_assert(sizeof(void*) != 4 || sizeof(record) == (size), "sizeof " #record)
// Asserts an offset that holds on every target (records without pointers).
#define KX_FISCAL_AT(record, field, offset) \
  static_assert(offsetof(record, field) == (offset), #record "." #field)
#define KX_FISCAL_SIZE(record, size) static_assert(sizeof(record) == (size), "sizeof " #record)

#pragma pack(push, 1)

// p1 of DrvFISCAL_Abre; a driver copies these 17 bytes.
struct FISCAL_DADOSPDV {
  char Moeda[5];  // NUL-padded currency symbol
  std::int32_t Decimais;
  std::int32_t Loja;
  std::int32_t Reservado;
};

// p1 of DrvFISCAL_AbreCupom; the record and every field may be null.
struct FISCAL_CUPOM {
  const char* Reservado;
  const char* Vendedor;
  const char* IdConsumidor;
  const char* NomeConsumidor;
  const char* EnderecoConsumidor;
};

// p1 of DrvFISCAL_VendeItem, _CancelaItemNumero, _CalculaItem, _DescontoItem.
struct FISCAL_ITEM {
  const char* NomeProduto;
  const char* CodProduto;
  const char* Unidade;
  double Quantidade;
  double PrecoUnitario;
  double Reservado1;
  double Desconto;  // per unit; up to 0.001 counts as none
  std::uint8_t Reservado2[16];
  char Aliquota;
  std::uint8_t Reservado3[6];
  const char* Promocao;
  const char* CodigoEAN;
  std::int32_t PrecoTresDecimais;  // one driver: nonzero = three price decimals
  std::uint8_t Reservado4[12];
  std::uint16_t NumItem;  // 0xFFFF = the last item
  std::uint8_t Reservado5[18];
  double TotalItem;
  double DescontoItem;
  double PercentualAliquota;
  std::uint8_t QuantidadeComSinal;  // one driver: 0 = a minus sign before the quantity
  std::uint8_t Reservado6[35];
  const char* Complemento;
};

inline constexpr std::uint16_t NUMITEM_ULTIMO = 0xFFFF;

// One payment of FISCAL_VENDA (stride 62).
struct FISCAL_PAGAMENTO {
  std::int32_t Modalidade;
  std::int32_t SubModalidade;
  char Nome[21];
  char Complemento[21];
  double Valor;
  std::uint8_t Reservado[4];
};

// p1 of DrvFISCAL_FechaCupom and DrvFISCAL_FechaRecebimento: this header,
// then NumPagamentos FISCAL_PAGAMENTO records (see fiscalPayments).
struct FISCAL_VENDA {
  std::int32_t SemFechamento;  // one driver closes nothing when it is 1
  double Desconto;
  std::uint8_t Reservado1[8];
  double Acrescimo;
  double Total;
  std::uint8_t Reservado2[8];
  double PagamentoZero;  // one driver: nonzero = an extra payment of 0
  std::uint8_t Reservado3[24];
  std::int32_t Vinculado;
  std::uint8_t Reservado4[4];
  const char* IdConsumidor;
  const char* NomeConsumidor;
  const char* EnderecoConsumidor;
  const char* Mensagem[8];
  std::uint8_t Reservado5[48];
  std::int32_t NumPagamentos;
};

inline constexpr int FISCAL_VENDA_MENSAGENS = 8;

// The payment records that follow the header.
inline const FISCAL_PAGAMENTO* fiscalPayments(const FISCAL_VENDA* sale) {
  return reinterpret_cast<const FISCAL_PAGAMENTO*>(reinterpret_cast<const unsigned char*>(sale) +
                                                   sizeof(FISCAL_VENDA));
}

// p1 of DrvFISCAL_Sangria: the sum of the five amounts is withdrawn.
struct FISCAL_SANGRIA {
  std::uint8_t Reservado[205];
  double Valores[5];
};

// p1 of DrvFISCAL_PreparaCheque and DrvFISCAL_ImprimeCheque.
struct FISCAL_CHEQUE {
  std::int32_t Banco;
  double Valor;
  std::uint8_t Reservado1[256];
  char Favorecido[41];
  char Cidade[21];
  std::int32_t Dia;
  std::int32_t Mes;
  std::int32_t Ano;
  std::uint8_t Layout[24];  // positions of the cheque's fields
  std::uint16_t LayoutExtra;
  std::uint8_t Reservado2[81];
  char MoedaSingular[21];
  char MoedaPlural[21];
};

// p1 of DrvFISCAL_LeRegistrador.
struct FISCAL_REGISTRADOR {
  std::int32_t Tipo;  // TIPOREG_*
  double* Valor;
  char* Texto;  // in: tax code (Tipo 9, 26); out: at most 20 characters (14, 21)
};

// p1 of DrvFISCAL_InfoDriver.
struct FISCAL_INFODRIVER {
  std::uint16_t Tamanho;  // in: the size of the host's record
  char Modelo[21];
  std::uint32_t Capacidades;  // CAP_*
  std::uint16_t Cheque;
  std::uint16_t Parametro1;
  std::uint16_t Parametro2;
  std::uint16_t Parametro3;
};

// p1 of DrvFISCAL_ArquivoNFP.
struct FISCAL_ARQNFP {
  char Arquivo[256];
  std::int32_t Modo;  // 0 by date, 1 by reduction number
  std::uint16_t Ano;
  std::uint8_t Mes;
  std::uint8_t Dia;
  std::uint32_t Reducao;
};

// p1 of DrvFISCAL_ExecutaFiscal.
struct FISCAL_EXECUTAFISCAL {
  std::int32_t Funcao;
  std::int32_t Opcoes;
  char DirGravacao[256];
  char NomeArqGerado[256];
  REGDATA DataInicial;
  REGDATA DataFinal;
  std::int32_t ContInicial;
  std::int32_t ContFinal;
  char RazaoSocial[61];
  char Endereco[61];
  char Retorno[260];
};

// p2 of DrvFISCAL_DefineOpcao with OPCAO_NOMEPAGAMENTO.
struct FISCAL_NOMEPAGAMENTO {
  std::uint16_t Modalidade;
  std::uint16_t SubModalidade;
  char Nome[16];
};

#pragma pack(pop)

KX_FISCAL_SIZE(FISCAL_DADOSPDV, 17);
KX_FISCAL_AT(FISCAL_DADOSPDV, Decimais, 5);
KX_FISCAL_AT(FISCAL_DADOSPDV, Loja, 9);
KX_FISCAL_AT(FISCAL_DADOSPDV, Reservado, 13);

KX_FISCAL_SIZE32(FISCAL_CUPOM, 20);
KX_FISCAL_AT32(FISCAL_CUPOM, Vendedor, 4);
KX_FISCAL_AT32(FISCAL_CUPOM, IdConsumidor, 8);
KX_FISCAL_AT32(FISCAL_CUPOM, NomeConsumidor, 12);
KX_FISCAL_AT32(FISCAL_CUPOM, EnderecoConsumidor, 16);

KX_FISCAL_SIZE32(FISCAL_ITEM, 175);
KX_FISCAL_AT32(FISCAL_ITEM, CodProduto, 4);
KX_FISCAL_AT32(FISCAL_ITEM, Unidade, 8);
KX_FISCAL_AT32(FISCAL_ITEM, Quantidade, 12);
KX_FISCAL_AT32(FISCAL_ITEM, PrecoUnitario, 20);
KX_FISCAL_AT32(FISCAL_ITEM, Reservado1, 28);
KX_FISCAL_AT32(FISCAL_ITEM, Desconto, 36);
KX_FISCAL_AT32(FISCAL_ITEM, Aliquota, 60);
KX_FISCAL_AT32(FISCAL_ITEM, Promocao, 67);
KX_FISCAL_AT32(FISCAL_ITEM, CodigoEAN, 71);
KX_FISCAL_AT32(FISCAL_ITEM, PrecoTresDecimais, 75);
KX_FISCAL_AT32(FISCAL_ITEM, NumItem, 91);
KX_FISCAL_AT32(FISCAL_ITEM, TotalItem, 111);
KX_FISCAL_AT32(FISCAL_ITEM, DescontoItem, 119);
KX_FISCAL_AT32(FISCAL_ITEM, PercentualAliquota, 127);
KX_FISCAL_AT32(FISCAL_ITEM, QuantidadeComSinal, 135);
KX_FISCAL_AT32(FISCAL_ITEM, Complemento, 171);

KX_FISCAL_SIZE(FISCAL_PAGAMENTO, 62);
KX_FISCAL_AT(FISCAL_PAGAMENTO, SubModalidade, 4);
KX_FISCAL_AT(FISCAL_PAGAMENTO, Nome, 8);
KX_FISCAL_AT(FISCAL_PAGAMENTO, Complemento, 29);
KX_FISCAL_AT(FISCAL_PAGAMENTO, Valor, 50);
KX_FISCAL_AT(FISCAL_PAGAMENTO, Reservado, 58);

KX_FISCAL_SIZE32(FISCAL_VENDA, 180);
KX_FISCAL_AT32(FISCAL_VENDA, Desconto, 4);
KX_FISCAL_AT32(FISCAL_VENDA, Acrescimo, 20);
KX_FISCAL_AT32(FISCAL_VENDA, Total, 28);
KX_FISCAL_AT32(FISCAL_VENDA, PagamentoZero, 44);
KX_FISCAL_AT32(FISCAL_VENDA, Vinculado, 76);
KX_FISCAL_AT32(FISCAL_VENDA, IdConsumidor, 84);
KX_FISCAL_AT32(FISCAL_VENDA, NomeConsumidor, 88);
KX_FISCAL_AT32(FISCAL_VENDA, EnderecoConsumidor, 92);
KX_FISCAL_AT32(FISCAL_VENDA, Mensagem, 96);
KX_FISCAL_AT32(FISCAL_VENDA, NumPagamentos, 176);

KX_FISCAL_SIZE(FISCAL_SANGRIA, 245);
KX_FISCAL_AT(FISCAL_SANGRIA, Valores, 205);

KX_FISCAL_SIZE(FISCAL_CHEQUE, 491);
KX_FISCAL_AT(FISCAL_CHEQUE, Valor, 4);
KX_FISCAL_AT(FISCAL_CHEQUE, Favorecido, 268);
KX_FISCAL_AT(FISCAL_CHEQUE, Cidade, 309);
KX_FISCAL_AT(FISCAL_CHEQUE, Dia, 330);
KX_FISCAL_AT(FISCAL_CHEQUE, Mes, 334);
KX_FISCAL_AT(FISCAL_CHEQUE, Ano, 338);
KX_FISCAL_AT(FISCAL_CHEQUE, Layout, 342);
KX_FISCAL_AT(FISCAL_CHEQUE, LayoutExtra, 366);
KX_FISCAL_AT(FISCAL_CHEQUE, MoedaSingular, 449);
KX_FISCAL_AT(FISCAL_CHEQUE, MoedaPlural, 470);

KX_FISCAL_SIZE32(FISCAL_REGISTRADOR, 12);
KX_FISCAL_AT32(FISCAL_REGISTRADOR, Valor, 4);
KX_FISCAL_AT32(FISCAL_REGISTRADOR, Texto, 8);

KX_FISCAL_SIZE(FISCAL_INFODRIVER, 35);
KX_FISCAL_AT(FISCAL_INFODRIVER, Modelo, 2);
KX_FISCAL_AT(FISCAL_INFODRIVER, Capacidades, 23);
KX_FISCAL_AT(FISCAL_INFODRIVER, Cheque, 27);
KX_FISCAL_AT(FISCAL_INFODRIVER, Parametro1, 29);
KX_FISCAL_AT(FISCAL_INFODRIVER, Parametro2, 31);
KX_FISCAL_AT(FISCAL_INFODRIVER, Parametro3, 33);

KX_FISCAL_SIZE(FISCAL_ARQNFP, 268);
KX_FISCAL_AT(FISCAL_ARQNFP, Modo, 256);
KX_FISCAL_AT(FISCAL_ARQNFP, Ano, 260);
KX_FISCAL_AT(FISCAL_ARQNFP, Mes, 262);
KX_FISCAL_AT(FISCAL_ARQNFP, Dia, 263);
KX_FISCAL_AT(FISCAL_ARQNFP, Reducao, 264);

KX_FISCAL_SIZE(FISCAL_EXECUTAFISCAL, 918);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, Opcoes, 4);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, DirGravacao, 8);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, NomeArqGerado, 264);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, DataInicial, 520);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, DataFinal, 524);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, ContInicial, 528);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, ContFinal, 532);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, RazaoSocial, 536);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, Endereco, 597);
KX_FISCAL_AT(FISCAL_EXECUTAFISCAL, Retorno, 658);

KX_FISCAL_SIZE(FISCAL_NOMEPAGAMENTO, 20);
KX_FISCAL_AT(FISCAL_NOMEPAGAMENTO, SubModalidade, 2);
KX_FISCAL_AT(FISCAL_NOMEPAGAMENTO, Nome, 4);
