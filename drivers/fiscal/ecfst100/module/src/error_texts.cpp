// The driver's string table: the printer's codes, each under 20000 + its
// code.
#include "st100_driver.h"

namespace kx::ecfst100 {
namespace {

// Read by St100::errorText through stringText. A new printer code needs just a row here, numbered
// 20000 + code; until it has one, the operator sees "Erro indeterminado" beside the number.
constexpr platform::StringEntry kTexts[] = {
    {20002, "Comando inválido para o estado atual!"},
    {20003, "Parâmetro inválido!"},
    {20004, "Número de parâmetros inválido!"},
    {20005, "Valor fora da faixa!"},
    {20023, "Erro de sintaxe!"},
    {20029, "O comando não foi reconhecido!"},
    {20040, "Existe um documento aberto!"},
    {20041, "Não existe documento aberto!"},
    {20045, "Item inexistente ou já cancelado!"},
    {20047, "Título de relatório não programado!"},
    {20050, "Alíquota não programada!"},
    {20051, "Forma de pagamento ou operação inválida!"},
    {20055, "Pagamento não efetuado ou insuficiente!"},
    {20060, "É necessária a emissão do documento de Redução Z!"},
    {20070, "Dia fiscal fechado!"},
    {20125, "Sem papel!"},
    {20193, "Falha de comunicação na transmissão das informações! (comando: 34)"},
};

}  // namespace

// Shared with driver.cpp, where describe hands it to the base driver. A const object at namespace
// scope is private to its source unless declared extern beforehand.
const platform::StringTable kErrorTexts{kTexts};

}  // namespace kx::ecfst100
