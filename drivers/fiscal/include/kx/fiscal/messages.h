// The fiscal printer message set: message numbers, terminal states, print
// flags, receipt kinds, register kinds, capability bits and options. Every
// fiscal driver answers these; a number a driver does not answer gives 0.
// The result codes (DRVRET_*) are the family-wide ones of kx/driverproc.h.
#pragma once
#include <cstdint>

#include "kx/driverproc.h"

enum : std::uint32_t {
  DrvFISCAL_Abre = 0x101,
  DrvFISCAL_Fecha = 0x102,
  DrvFISCAL_Supervisor = 0x103,
  DrvFISCAL_Operador = 0x104,
  DrvFISCAL_Estado = 0x105,
  DrvFISCAL_TemPapel = 0x106,
  DrvFISCAL_AbreCaixa = 0x107,
  DrvFISCAL_ReducaoZ = 0x108,
  DrvFISCAL_LeituraX = 0x109,
  DrvFISCAL_LeituraXSePronto = 0x10b,
  DrvFISCAL_LeituraMF = 0x10c,
  DrvFISCAL_AbreCupom = 0x10d,
  DrvFISCAL_VendeItem = 0x10e,
  DrvFISCAL_CancelaItem = 0x10f,
  DrvFISCAL_CancelaCupom = 0x110,
  DrvFISCAL_FechaCupom = 0x111,
  DrvFISCAL_ImprimeTexto = 0x114,
  DrvFISCAL_ImprimeValor = 0x115,
  DrvFISCAL_AvancaLinhas = 0x116,
  DrvFISCAL_Reservado117 = 0x117,
  DrvFISCAL_Gaveta = 0x118,
  DrvFISCAL_LeRegistrador = 0x11a,
  DrvFISCAL_LeAliquota = 0x11b,
  DrvFISCAL_EstadoDia = 0x11c,
  DrvFISCAL_AbreNaoFiscal = 0x11d,
  DrvFISCAL_FechaNaoFiscal = 0x11e,
  DrvFISCAL_Reservado11F = 0x11f,
  DrvFISCAL_TextoErro = 0x121,
  DrvFISCAL_PreparaCheque = 0x123,
  DrvFISCAL_ImprimeCheque = 0x124,
  DrvFISCAL_ExpulsaDocumento = 0x125,
  DrvFISCAL_Reservado128 = 0x128,
  DrvFISCAL_Reservado129 = 0x129,
  DrvFISCAL_Reservado12A = 0x12a,
  DrvFISCAL_InfoDriver = 0x12b,
  DrvFISCAL_CancelaItemNumero = 0x12d,
  DrvFISCAL_DefineOpcao = 0x12e,
  DrvFISCAL_HorarioVerao = 0x12f,
  DrvFISCAL_LeDataHora = 0x130,
  DrvFISCAL_TotaisDia = 0x131,
  DrvFISCAL_ImprimeIdentificacao = 0x132,
  DrvFISCAL_DefineAliquota = 0x133,
  DrvFISCAL_CalculaItem = 0x134,
  DrvFISCAL_AbreRecebimento = 0x135,
  DrvFISCAL_ValorRecebimento = 0x136,
  DrvFISCAL_FechaRecebimento = 0x137,
  DrvFISCAL_Suprimento = 0x138,
  DrvFISCAL_Sangria = 0x139,
  DrvFISCAL_DescontoItem = 0x13b,
  DrvFISCAL_ArquivoNFP = 0x13c,
  DrvFISCAL_LeNomePagamento = 0x13d,
  DrvFISCAL_Reservado13E = 0x13e,
  DrvFISCAL_LeNomeTotalizador = 0x13f,
  DrvFISCAL_DefineTotalizador = 0x140,
  DrvFISCAL_ExecutaFiscal = 0x141,
  // A second name of DM_CONFIGURE, so the front-end can configure mid-day.
  DrvFISCAL_Configura = 0x164,
};

// DrvFISCAL_Estado.
enum : std::int32_t {
  TERMINAL_ABERTO = 0,
  TERMINAL_ERROHARDWARE = 1,
  TERMINAL_ERROCOMUNICACAO = 2,
  TERMINAL_FECHADO = 3,
  TERMINAL_VENDAEMANDAMENTO = 4,
  TERMINAL_INTERVENCAO = 5,
  TERMINAL_SEMPAPEL = 6,
  TERMINAL_FORADELINHA = 7,
  TERMINAL_NAOINICIALIZADA = 8,
};

// Low word of p2 of DrvFISCAL_ImprimeTexto and DrvFISCAL_ImprimeValor.
enum : std::uint32_t {
  IMP_CENTRALIZA = 1,
  IMP_DIREITA = 2,
  IMP_FIMLINHA = 4,
  IMP_TRACO = 8,  // texts only: a line of '-' after the text
};

// p1 of DrvFISCAL_AbreNaoFiscal.
enum : std::int32_t {
  NAOFISCAL_GERENCIAL = 1,
  NAOFISCAL_VINCULADO = 2,
};

// Tipo of FISCAL_REGISTRADOR.
enum : std::int32_t {
  TIPOREG_GT = 1,
  TIPOREG_COO = 2,
  TIPOREG_COOINICIAL = 3,
  TIPOREG_DOCUMENTO = 4,
  TIPOREG_CANCELAMENTOS = 6,
  TIPOREG_DESCONTOS = 7,
  TIPOREG_TOTALALIQUOTA = 9,
  TIPOREG_ITENS = 11,
  TIPOREG_COLUNAS = 12,
  TIPOREG_TOTALDOC = 13,
  TIPOREG_DATA = 14,
  TIPOREG_CRZ = 16,
  TIPOREG_GTINICIAL = 17,
  TIPOREG_NUMECF = 20,
  TIPOREG_NUMSERIE = 21,
  TIPOREG_IMPOSTOALIQUOTA = 26,
};

// Capacidades of FISCAL_INFODRIVER.
enum : std::uint32_t {
  CAP_GAVETA = 0x4,
  CAP_CHEQUE = 0x30,
  CAP_DEFINEALIQUOTA = 0x1000,
  CAP_CALCULAITEM = 0x4000,
  CAP_RECEBIMENTO = 0x10000,
  CAP_SUPRIMENTOSANGRIA = 0x60000,
  CAP_DESCONTOITEM = 0x100000,
  CAP_ARQUIVONFP = 0x400000,
  CAP_EVENTOS = 0x800000,
  CAP_TABELAS = 0x2000000,
};

// Low word of p1 of DrvFISCAL_DefineOpcao; an accepted option answers its id.
enum : std::uint16_t {
  OPCAO_NOMEPAGAMENTO = 1,
  OPCAO_IDENTIFICACAO = 2,
  OPCAO_EVENTOS = 3,
};
