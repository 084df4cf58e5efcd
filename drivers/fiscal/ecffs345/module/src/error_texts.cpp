// The driver's string table: the communication failure (998) and the
// printer's errors, each under 1000 + the printer's error number.
#include "fs345_driver.h"

namespace kx::ecffs345 {
namespace {

// errorText looks these up by 999 + the link's error code, so the link's code is one higher than
// the number in the id: code 11 finds 1010, the text for a document being issued. The ids are
// therefore keys and cannot be renumbered freely. 1201 is asked for by its id when the code is
// kErrDateMismatch. The ids have gaps, such as 1026 and 1044; when a lookup returns null,
// errorText prints "Indeterminado" along with the code.
constexpr platform::StringEntry kTexts[] = {
    {998, "Erro de Comunicação com a Impressora"},
    {1000, "Impressora em Intervenção Técnica"},
    {1001, "Comando Disponível apenas em Intervenção Técnica"},
    {1002, "Erro de Gravação na Memória Fiscal"},
    {1003, "Memória Fiscal Esgotada"},
    {1004, "Erro do Relógio da Impressora"},
    {1005, "Falha na Memória Fiscal"},
    {1006, "Erro na Leitura da Memória Fiscal"},
    {1010, "Documento Sendo Emitido"},
    {1011, "Documento Não Foi Aberto"},
    {1012, "Não Existe Documento a Cancelar"},
    {1013, "Digito Não Numérico nos Parâmetros"},
    {1014, "Falta Memória para Operação"},
    {1015, "Item a Cancelar não foi encotrado"},
    {1016, "Erro de Sintaxe do Comando"},
    {1017, "Estouro da Capacidade Numérica (overflow)"},
    {1018, "Alíquota de Imposto Não Configurada"},
    {1019, "Memória Fiscal Vazia"},
    {1020, "Não Existem Campos para Atualização"},
    {1021, "Pouco Papel para Operação"},
    {1022, "Redução Z já efetuada no Dia"},
    {1023, "Redução Z Deve Ser Efetuada"},
    {1024, "Percentual de Desconto Inválido"},
    {1025, "Caractere Inválido nos Parâmetros"},
    {1027, "Nenhum Periférico Conectado na Saída Auxiliar"},
    {1028, "Encontrado campo Zerado"},
    {1029, "Documento Anterior Não é um Cupom Fiscal"},
    {1030, "Acumulador Não Fiscal Inválido"},
    {1031, "Autenticação Não Permitida"},
    {1032, "Cupom Adicional não Está Habilitado"},
    {1036, "Versão do Firmware não suportada"},
    {1037, "Alíquota Já Carregada na Impressora"},
    {1038, "Forma de Pagamento Inválida"},
    {1039, "Erro na Seqüência do Fechamento do Cupom"},
    {1040, "Impressora em Turno Fiscal. Alteração de Configuração não Permita"},
    {1041, "Data Inferior a última armazenada na Memória Fiscal"},
    {1042, "Leitura X Inicial do Dia ainda não emitida"},
    {1043, "Cupom Vinculado Não Pode Ser Emitido"},
    {1045, "Campo Obrigatório em Branco"},
    {1050, "Impressora Sem Papel para Operação"},
    {1061, "Queda de Energia durante emissão do Cupom Fiscal"},
    {1080, "Periférico da Interface Auxiliar Não Reconhecido"},
    {1081, "Banco Desconhecido"},
    {1082, "Solicitando Transmissão de Mensagem Nula pela Interface Auxiliar"},
    {1083, "Extenso do Cheque não cabe no espaço disponível"},
    {1084, "Erro de comunicação com a interface auxiliar"},
    {1085, "Erro no DV durante comunicação com a PERTO CHECK"},
    {1201, "Data do Micro Diferente da Impressora na Redução Z"},
};

}  // namespace

const platform::StringTable kErrorTexts{kTexts};

}  // namespace kx::ecffs345
