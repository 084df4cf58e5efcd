// The event record two drivers hand to a host callback (OPCAO_EVENTOS).
// 170 bytes, zero-filled before each event, laid out by Tipo; valid only
// during the call. Every view below starts with Tipo and spans the record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/fiscal/records.h"
#include "kx/kxaux/dates.h"
#include "kx/platform/abi.h"

enum : std::int32_t {
  EVENTO_IDENTIFICACAO_DIA = 1,  // before every day opening; ecf375ep's at install
  EVENTO_IDENTIFICACAO = 2,      // ecfpos4000's at install
  EVENTO_ABERTURA_DIA = 3,
  EVENTO_REDUCAOZ = 4,
  EVENTO_TOTAL_DIA = 5,
  EVENTO_CUPOM_ABERTO = 6,
  EVENTO_CUPOM_FECHADO = 7,
  EVENTO_ITEM = 8,
  EVENTO_PAGAMENTO = 9,
  EVENTO_DOCUMENTO = 10,
  EVENTO_REDUCAOZ_FEITA = 11,  // ecf375ep
};

#pragma pack(push, 1)

// Tipo 1, 2 and 11.
struct FISCAL_EVENTO_IDENTIFICACAO {
  std::int32_t Tipo;
  char Dispositivo[7];  // "ECF-IF"
  std::uint8_t Reservado1;
  char Fabricante[8];
  std::uint8_t Reservado2[13];
  char Modelo[21];
  char NumeroSerie[21];
  std::int32_t Valor75;
  std::uint8_t Valor79;
  std::uint16_t NumeroCaixa;
  char CodigoModelo[4];
  char Versao[5];
  std::uint8_t Reservado3[79];
};

// Tipo 3.
struct FISCAL_EVENTO_ABERTURA {
  std::int32_t Tipo;
  std::int32_t Contador;
  std::int32_t CRZ;
  REGDATA Data;
  REGHORA Hora;
  std::int32_t Valor19;  // 3
  std::int32_t Valor23;  // 2
  std::uint8_t Reservado1[26];
  double GrandeTotal;
  REGDATA DataMovimento;
  std::uint8_t Reservado2[105];
};

// Tipo 4.
struct FISCAL_EVENTO_REDUCAOZ {
  std::int32_t Tipo;
  std::int32_t COO;
  std::int32_t CRZ;
  std::int32_t Contador;
  REGDATA DataMovimento;
  REGDATA DataImpressora;
  REGHORA Hora;
  double VendaDia;
  std::uint8_t Reservado[135];
};

// Tipo 5.
struct FISCAL_EVENTO_TOTAL {
  std::int32_t Tipo;
  std::int32_t CRZ;
  char Codigo;            // 'T' rate, 'F', 'N', 'I', 'C', 'D', 'A', 'O'
  std::int16_t Aliquota;  // percent x 100 ('T' only)
  std::uint8_t Registrador;
  double Valor;
  std::uint8_t Reservado[150];
};

// Tipo 6 and 7.
struct FISCAL_EVENTO_CUPOM {
  std::int32_t Tipo;
  std::int32_t Contador;
  std::int32_t COO;
  REGDATA Data;
  REGHORA Hora;
  std::uint8_t Reservado1[41];
  char CpfCnpj[15];
  double Total;     // Tipo 7: gross total, or the amount cancelled
  double Desconto;  // Tipo 7
  std::uint8_t Reservado2[8];
  std::int32_t Cancelado;  // Tipo 7: 0 closed, 1 cancelled
  std::uint8_t Reservado3[67];
};

// Tipo 8.
struct FISCAL_EVENTO_ITEM {
  std::int32_t Tipo;
  std::int32_t Contador;
  std::int32_t COO;
  REGDATA Data;
  REGHORA Hora;
  std::int32_t NumItem;
  char Codigo[15];
  char Descricao[41];
  double Quantidade;
  char Unidade[3];
  double PrecoUnitario;
  double Desconto;
  double Total;
  char Aliquota;
  std::int16_t Percentual;
  std::uint8_t Registrador;
  std::int32_t Cancelado;
  std::int32_t Valor122;
  std::uint8_t Reservado[44];
};

// Tipo 9.
struct FISCAL_EVENTO_PAGAMENTO {
  std::int32_t Tipo;
  std::int32_t Contador;
  std::int32_t COO;
  REGDATA Data;
  REGHORA Hora;
  char Nome[15];
  std::uint8_t Reservado1;
  double Valor;
  std::int32_t Valor43;  // 0
  std::uint8_t Reservado2[123];
};

// Tipo 10.
struct FISCAL_EVENTO_DOCUMENTO {
  std::int32_t Tipo;
  std::int32_t Documento;  // 1 memory reading, 3 reading X, 6 receipt opened, 9 payment receipt
  std::int32_t Valor8;
  std::int32_t COO;
  std::int32_t ContadorNaoFiscal;
  std::int32_t Valor20;
  std::int32_t Valor24;
  std::int32_t CRZ;
  REGDATA Data;
  REGHORA Hora;
  std::uint8_t Reservado[131];
};

union FISCAL_EVENTO {
  std::int32_t Tipo;
  FISCAL_EVENTO_IDENTIFICACAO Identificacao;
  FISCAL_EVENTO_ABERTURA Abertura;
  FISCAL_EVENTO_REDUCAOZ ReducaoZ;
  FISCAL_EVENTO_TOTAL TotalDia;
  FISCAL_EVENTO_CUPOM Cupom;
  FISCAL_EVENTO_ITEM Item;
  FISCAL_EVENTO_PAGAMENTO Pagamento;
  FISCAL_EVENTO_DOCUMENTO Documento;
  std::uint8_t Bytes[170];
};

#pragma pack(pop)

// The host's callback given with OPCAO_EVENTOS.
using FISCAL_CALLBACKEVENTO = void(KX_STDCALL*)(const FISCAL_EVENTO* evento);

KX_FISCAL_SIZE(FISCAL_EVENTO, 170);
KX_FISCAL_SIZE(FISCAL_EVENTO_IDENTIFICACAO, 170);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, Dispositivo, 4);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, Fabricante, 12);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, Modelo, 33);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, NumeroSerie, 54);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, Valor75, 75);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, Valor79, 79);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, NumeroCaixa, 80);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, CodigoModelo, 82);
KX_FISCAL_AT(FISCAL_EVENTO_IDENTIFICACAO, Versao, 86);

KX_FISCAL_SIZE(FISCAL_EVENTO_ABERTURA, 170);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, Contador, 4);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, CRZ, 8);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, Data, 12);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, Hora, 16);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, Valor19, 19);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, Valor23, 23);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, GrandeTotal, 53);
KX_FISCAL_AT(FISCAL_EVENTO_ABERTURA, DataMovimento, 61);

KX_FISCAL_SIZE(FISCAL_EVENTO_REDUCAOZ, 170);
KX_FISCAL_AT(FISCAL_EVENTO_REDUCAOZ, COO, 4);
KX_FISCAL_AT(FISCAL_EVENTO_REDUCAOZ, CRZ, 8);
KX_FISCAL_AT(FISCAL_EVENTO_REDUCAOZ, Contador, 12);
KX_FISCAL_AT(FISCAL_EVENTO_REDUCAOZ, DataMovimento, 16);
KX_FISCAL_AT(FISCAL_EVENTO_REDUCAOZ, DataImpressora, 20);
KX_FISCAL_AT(FISCAL_EVENTO_REDUCAOZ, Hora, 24);
KX_FISCAL_AT(FISCAL_EVENTO_REDUCAOZ, VendaDia, 27);

KX_FISCAL_SIZE(FISCAL_EVENTO_TOTAL, 170);
KX_FISCAL_AT(FISCAL_EVENTO_TOTAL, CRZ, 4);
KX_FISCAL_AT(FISCAL_EVENTO_TOTAL, Codigo, 8);
KX_FISCAL_AT(FISCAL_EVENTO_TOTAL, Aliquota, 9);
KX_FISCAL_AT(FISCAL_EVENTO_TOTAL, Registrador, 11);
KX_FISCAL_AT(FISCAL_EVENTO_TOTAL, Valor, 12);

KX_FISCAL_SIZE(FISCAL_EVENTO_CUPOM, 170);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, Contador, 4);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, COO, 8);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, Data, 12);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, Hora, 16);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, CpfCnpj, 60);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, Total, 75);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, Desconto, 83);
KX_FISCAL_AT(FISCAL_EVENTO_CUPOM, Cancelado, 99);

KX_FISCAL_SIZE(FISCAL_EVENTO_ITEM, 170);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, NumItem, 19);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Codigo, 23);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Descricao, 38);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Quantidade, 79);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Unidade, 87);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, PrecoUnitario, 90);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Desconto, 98);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Total, 106);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Aliquota, 114);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Percentual, 115);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Registrador, 117);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Cancelado, 118);
KX_FISCAL_AT(FISCAL_EVENTO_ITEM, Valor122, 122);

KX_FISCAL_SIZE(FISCAL_EVENTO_PAGAMENTO, 170);
KX_FISCAL_AT(FISCAL_EVENTO_PAGAMENTO, Nome, 19);
KX_FISCAL_AT(FISCAL_EVENTO_PAGAMENTO, Valor, 35);
KX_FISCAL_AT(FISCAL_EVENTO_PAGAMENTO, Valor43, 43);

KX_FISCAL_SIZE(FISCAL_EVENTO_DOCUMENTO, 170);
KX_FISCAL_AT(FISCAL_EVENTO_DOCUMENTO, Documento, 4);
KX_FISCAL_AT(FISCAL_EVENTO_DOCUMENTO, Valor8, 8);
KX_FISCAL_AT(FISCAL_EVENTO_DOCUMENTO, COO, 12);
KX_FISCAL_AT(FISCAL_EVENTO_DOCUMENTO, ContadorNaoFiscal, 16);
KX_FISCAL_AT(FISCAL_EVENTO_DOCUMENTO, CRZ, 28);
KX_FISCAL_AT(FISCAL_EVENTO_DOCUMENTO, Data, 32);
KX_FISCAL_AT(FISCAL_EVENTO_DOCUMENTO, Hora, 36);
