#include "kx/fiscal/result_texts.h"

#include <cstdio>

#include "kx/driverproc.h"

namespace kx::fiscal {
namespace {

constexpr kx::platform::StringEntry kEntries[] = {
    {1, "Time Out"},
    {2, "Dispositivo Não Está Pronto !"},
    {3, "Parâmetro Inválido"},
    {4, "Dispositivo Bloqueado Para a Operação "},
    {5, "Erro Genérico de Acesso"},
    {6, "Erro no Hardware de Impressora"},
    {7, "Erro de Comunicação com a Impressora"},
    {8, "Terminal Fechado"},
    {9, "Venda em Andamento"},
    {10, "Terminal Sob Intervenção Técnica"},
    {11, "Impressora Sem Papel"},
    {12, "Terminal Fora de Linha (Not Ready)"},
    {13, "Impressora Não Inicializada"},
    {100, "Não Há Recurso Disponível no Sistema"},
    {101,
     "\"Porta de Comunicação da Impressora Não Encontrada. Verifique se Impressora Instalada e "
     "Ligada !\""},
};

constexpr std::size_t kLastErrorShown = 79;

}  // namespace

const kx::platform::StringTable kResultTexts(kEntries);

std::uint32_t resultTextId(std::int32_t r) {
  switch (r) {
    case DRVRET_TIMEOUT:
      return 1;
    case DRVRET_NAOPRONTO:
      return 2;
    case DRVRET_PARAMETRO:
      return 3;
    case DRVRET_BLOQUEADO:
      return 4;
    case DRVRET_ERRO:
      return 5;
    case DRVRET_SEMRECURSO:
      return 100;
    case kPortNotFound:
      return 101;
    default:
      return r > 0 ? static_cast<std::uint32_t>(r) + 5 : 0;
  }
}

std::string resultBoxText(std::int32_t r, const char* explanation, const std::string& lastError) {
  char head[512];
  std::snprintf(head, sizeof head, "Retorno %d\r\n(%s)\r\n", r,
                explanation != nullptr ? explanation : "");
  return std::string(head) + lastError.substr(0, kLastErrorShown);
}

}  // namespace kx::fiscal
