// The printer's error letters and the driver's own codes, each under
// kErrorTextBaseId + its code.
#include "printer_errors.h"

namespace kx::ecf375ep {
namespace {

// Maps each error code to the Portuguese text shown to the operator, and wraps the entries in the
// string table that the header exports. A code from the printer is a letter, so its key is 1000
// plus the character value: 'A' (65) is 1065 and 'a' (97) is 1097. Case therefore matters: 'Z' and
// 'z' are different errors. The last two keys lie above the one-byte range, so they cannot collide
// with a letter: 1256 is code 256 and 1401 is code 401. The entries stand in rising key order, and
// a new one should keep to it.
constexpr platform::StringEntry kTexts[] = {
    {1000 + 'A', "A: Memória fiscal trocada"},
    {1000 + 'B', "B: Buffer da impressora Esta cheio (Possivel Fim de Papel)"},
    {1000 + 'C', "C: Comando Não Disponível no Momento"},
    {1000 + 'D', "D: Desconto Acima do Total"},
    {1000 + 'E', "E: Erro na EPROM Fiscal"},
    {1000 + 'F', "F: Erro Nas Variaveis Fiscais"},
    {1000 + 'G', "G: Falta CGC ou Inscrição Estadual"},
    {1000 + 'H', "H: Quantidade ou nº de relatório gerencial inválido"},
    {1000 + 'I', "I: Comando Não Reconhecido"},
    {1000 + 'J', "J:  VENDA SUJEITA AO ICMS SEM INSCRIÇÃO ESTADUAL"},
    {1000 + 'M', "M: MF sem logotipo"},
    {1000 + 'N', "N: Estado da Operacao Não Permite o Comando"},
    {1000 + 'P', "P: Impressora Sem Papel Para Iniciar o Cupom. Troque a Bobina !"},
    {1000 + 'R', "R: Redução Obrigatória. Execute Redução Z"},
    {1000 + 'S', "S: Venda sujeita ao ISSQN sem haver Inscrição Municipal"},
    {1000 + 'T', "T: Nº ou índice de tributo errado"},
    {1000 + 'U', "U: Unidade de medida inválida"},
    {1000 + 'V', "V: Valor total do ítem maior que o permitido"},
    {1000 + 'X', "X: Falta leitura X de abertura do caixa"},
    {1000 + 'Y', "Y: Tentativa de reducão Z com data anterior a última já gravada"},
    {1000 + 'Z', "Z: Redução Z Já Efetuada no Dia"},
    {1000 + 'a', "a: Sem número de fabricação"},
    {1000 + 'b', "b: ITEM NÃO ENCONTRADO PARA CANCELAMENTO"},
    {1000 + 'c', "c: CANCELAMENTO ACIMA DO LIMITE"},
    {1000 + 'd', "d: DATA INVALIDA"},
    {1000 + 'e', "e: Versao Incorreta do Software Basico"},
    {1000 + 'f', "f: Sem Cliche"},
    {1000 + 'g', "g: Quantidade ou n° de comprovantes inválido"},
    {1000 + 'h', "h: Esgotamento do nº de vias para o vinculado"},
    {1000 + 'i', "i: Campo de Dados Inválido"},
    {1000 + 'm', "m: Erro de gravação na MF"},
    {1000 + 'n', "n: N° de finalizadora inválido"},
    {1000 + 'p', "p: Falha na impressora (mecanismo impossibilitado de imprimir)"},
    {1000 + 's', "s: Desconto em subtotal com venda sujeita ao ICMS e ISSQN não permitido"},
    {1000 + 't', "t: Encontrado a palavra TOTAL e/ou suas variantes"},
    {1000 + 'v', "v: Tentativa de cancelamento de cupom totalizado em zero"},
    {1000 + 'w', "w: Valor total do item de venda = 0"},
    {1000 + 'y',
     "y: Tentativa de ajustar relógio para Data / Hora anterior a última redução Z gravada"},
    {1000 + 'z', "z:  Esgotamento da Memória Fiscal"},
    {1256, "Erro de Comunicação Micro-Impressora"},
    {1401, "Quantidade Maior que 999.999"},
};

}  // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would be private to this source. The array it is built from has static storage, so it
// lasts as long as the table does.
const platform::StringTable kPrinterErrorTexts(kTexts);

}  // namespace kx::ecf375ep
