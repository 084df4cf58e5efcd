// Result mapping and the texts of the interface's codes (string id = code + 100).
#include <cstdio>
#include <string>

#include "kx/platform/string_table.h"
#include "securepad.h"

namespace kx::securepad {
namespace {

// Gaps such as 104 are codes without a text of their own; errorText gives those its general
// sentence.
constexpr kx::platform::StringEntry kStrings[] = {
    {101, "Erro ao Inicializar PIN-PAD"},
    {102, "Porta de Comunicação Não Pode Ser Acessada"},
    {103, "Erro ao Inicializar as Fuções do PIN-PAD"},
    {105, "O código da rede solicitada não corresponde a uma Masterkey disponível"},
    {108, "Erro de comunicação com o PINPAD ao solicitar a senha. Tente outra vez"},
    {109, "Usuário pressionou a tecla 'CLEAR'"},
    {112, "Falha na comunicação com o PINPAD"},
    {113, "Erro ao iniciar a leitura do cartão"},
    {114, "O PINPAD não dispõe de leitor de cartões"},
    {115, "Porta de comunicação inválida"},
    {116, "Tipo de PINPAD invalido"},
    {117, "PINPAD não configurado"},
    {118, "Rede inválida"},
    {121, "Erro de Leitura da Trilha Magnética"},
    {150, "Arquivo externo ausente (dll, etc..)"},
    {151, "Erro ao acessar o PinPad"},
    {152, "Erro na captura da Trilha/Chip"},
    {198, "Erro na Tarja Magnética"},
};
constexpr kx::platform::StringTable kTable(kStrings);

}  // namespace

// Several codes end up as DRVRET_ERRO, so the result alone cannot tell them apart. callPad
// therefore keeps the code itself, and errorText works from that.
std::int32_t mappedResult(std::uint32_t code) {
  switch (code) {
    case 0:
      return DRVRET_OK;
    case 9:
      return DRVRET_CANCELADO;
    case 13:
      return DRVRET_CARTAO;
    case 14:
      return DRVRET_NAOSUPORTADO;
    case 99:
      return -11;
    default:
      return DRVRET_ERRO;
  }
}

std::string errorText(bool bound, std::uint32_t code) {
  // Comes before the look at the code: without a library even code 0 gets this text.
  if (!bound) return "Módulo de acesso ao PINPAD não pode ser carregado!";
  // Code 99 has no table entry, so without this test it would be reported as an unexpected error.
  // The empty text makes textoErro answer 0 characters.
  if (code == 0 || code == 99) return std::string();
  char text[80] = {};
  // Code 12 looks up id 112; code 4 looks up 104, which the table lacks, and falls to "Erro
  // Inesperado 4".
  if (kTable.load(code + 100, text, sizeof text) > 0) return text;
  std::snprintf(text, sizeof text, "Erro Inesperado %u. Entre em contato com a Software Express",
                static_cast<unsigned>(code));
  return text;
}

}  // namespace kx::securepad
