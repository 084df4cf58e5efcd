// The driver's string table: the printer's errors, each under 1000 + its
// number.
#include "elgin_driver.h"

namespace kx::ecfelginfs {
namespace {

// Pairs numeric ids with the Portuguese texts for the printer's errors. The ids rise from row to
// row and none appears twice, so a new row goes in its numeric place. The numbering has holes:
// 1008, 1014, 1034, 1035 and 1063 to 1252 have no row, and an error with such a number finds no
// text here. Subtract 1000 to get from a row to the number the code tests: FechaCupom compares the
// link's error with 50, which is row 1050, the coupon already totalled. The texts are plain ASCII,
// without accents.
constexpr platform::StringEntry kTexts[] = {
    {1001, "Cabecalho Contem Caracteres Invalidos"},
    {1002, "Comando Inexistente"},
    {1003, "Valor Nao Numerico Em Campo Numerico"},
    {1004, "Valor Fora da Faixa entre 20h e 7Fh"},
    {1005, "Campo deve iniciar @, & ou percent"},
    {1006, "Campo deve iniciar $, # ou ?"},
    {1007, "O Intervalo e Inconsistente"},
    {1009, "String TOTAL nao pode ser impressa"},
    {1010, "Erro de Sintaxe"},
    {1011, "Numero maximo de linhas atingido"},
    {1012, "Terminador enviado nao obedece o protocolo de comunicacao"},
    {1013, "Erro de Checksum"},
    {1015, "Erro de sintaxe na situacao tributaria"},
    {1016, "Data Invalida"},
    {1017, "Hora Invalida"},
    {1018, "Aliquota nao programada ou fora do intervalo"},
    {1019, "Campo de sinal incorreto"},
    {1020, "Comando somente aceito em intervencao fiscal"},
    {1021, "Comando somente aceito em modo normal"},
    {1022, "Necessario Abrir o Cupom Fiscal"},
    {1023, "Comando nao aceito em um Cupom Fiscal"},
    {1024, "Necessario Abrir Cupom Nao Fiscal"},
    {1025, "Comando nao aceito durante cupom nao fiscal"},
    {1026, "Relogio ja esta em horario de verao"},
    {1027, "Relogio nao esta em horario de verao"},
    {1028, "Reducao Z Obrigatoria"},
    {1029, "Reducao Z do dia jah efetuado"},
    {1030, "Necessario progrmar legenda"},
    {1031, "Item inexistente ou ja cancelado"},
    {1032, "Cupom anterior nao pode ser cancelado"},
    {1033, "Impressora Sem Papel para operacao"},
    {1036, "Dados do Estabelecimento nao programados"},
    {1037, "Necessita de Intervencao Tecnica"},
    {1038, "Memoria Fiscal Cheia"},
    {1039, "Erro na memoria NOVRAM. Necessita Intervencao Tecnica"},
    {1040, "Necessario Programar Data do Relogio da Impressora"},
    {1041, "Numero maximo de itens do cupom ultrapassado"},
    {1042, "Relogio ja foi ajustado hoje"},
    {1043, "Comando valido ainda em execucao"},
    {1044, "Esta em estado de impressao de cheque"},
    {1045, "Nao esta em estado de impressao de cheque"},
    {1046, "Necessario Inserir o cheque"},
    {1047, "Necessario Inserir Nova Bobina"},
    {1048, "Necessario Executar LEITURA X"},
    {1049, "Detectado algum problema fisico na impressora"},
    {1050, "Cupom Jah foi totalizado"},
    {1051, "Necessario totalizar cupom atraves de fechar"},
    {1052, "Necessario totalizar cupom com comando correto"},
    {1053, "Ocorreu erro de gravacao na memoria fiscal"},
    {1054, "Excedeu numero maximo de estabelecimentos"},
    {1055, "Memoria Fiscal nao inicializada"},
    {1056, "Ultrapassou valor do pagamento"},
    {1057, "Registrador nao programado ou troco ja realizado"},
    {1058, "Falta completar valor do pagamento"},
    {1059, "Campo somente de caracteres nao numericos"},
    {1060, "Execedeu campo maximo de caracteres"},
    {1061, "Troco nao realizado"},
    {1062, "Comando Desabilitado"},
    {1253, "Erro no Sicronismo do Sequencial"},
    {1254, "Erro de Chechsum de Comunicacao"},
    {1255, "Impressora Nao Responde a Comandos"},
};

}  // namespace

// The rows above sit in an unnamed namespace, so code outside reaches them only through this
// object. They have static storage and outlive any caller, whether the table copies them or just
// refers to them. A const at namespace scope is private to its file unless an earlier declaration
// makes it extern, so its visibility elsewhere rests on the included header.
const platform::StringTable kErrorTexts{kTexts};

}  // namespace kx::ecfelginfs
