#include "kx/fiscal/result_texts.h"

#include <gtest/gtest.h>

#include "kx/fiscal/messages.h"

namespace {

using kx::fiscal::kResultTexts;
using kx::fiscal::resultTextId;

TEST(ResultTexts, EachResultAndStateHasItsText) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {DRVRET_TIMEOUT, "Time Out"},
      {DRVRET_NAOPRONTO, "Dispositivo Não Está Pronto !"},
      {DRVRET_PARAMETRO, "Parâmetro Inválido"},
      {DRVRET_BLOQUEADO, "Dispositivo Bloqueado Para a Operação "},
      {DRVRET_ERRO, "Erro Genérico de Acesso"},
      {DRVRET_SEMRECURSO, "Não Há Recurso Disponível no Sistema"},
      {TERMINAL_ERROHARDWARE, "Erro no Hardware de Impressora"},
      {TERMINAL_FECHADO, "Terminal Fechado"},
      {TERMINAL_NAOINICIALIZADA, "Impressora Não Inicializada"},
      {kx::fiscal::kPortNotFound,
       "\"Porta de Comunicação da Impressora Não Encontrada. Verifique se Impressora Instalada e "
       "Ligada !\""},
  };
  for (const auto& [result, text] : cases) {
    EXPECT_STREQ(kResultTexts.text(resultTextId(result)), text) << result;
  }
}

TEST(ResultTexts, OtherResultsHaveNoTextAndShowTheFallback) {
  for (std::int32_t r : {0, -2, -6, -400, 9, 100}) {
    EXPECT_STREQ(kResultTexts.text(resultTextId(r)), "???") << r;
  }
}

TEST(ResultTexts, TheBoxShowsTheResultItsTextAndTheLastErrorCut) {
  EXPECT_EQ(kx::fiscal::resultBoxText(-4, "Dispositivo Não Está Pronto !", "Tampa Aberta"),
            "Retorno -4\r\n(Dispositivo Não Está Pronto !)\r\nTampa Aberta");
  const std::string longError(100, 'e');
  EXPECT_EQ(kx::fiscal::resultBoxText(-1, "x", longError),
            "Retorno -1\r\n(x)\r\n" + longError.substr(0, 79));
}

}  // namespace
