/*
 * Maps the printer's error codes to the Portuguese messages shown for them. An entry's key is the
 * code plus kErrorTextBase, so a lookup must add the same base: code 8005 is found under 9005.
 * Only some codes have a text, so a lookup can come up empty.
 */
#include "printer_errors.h"

namespace kx::ecfelgin2 {
namespace {

// Write new entries as base plus code: a bare 8000 would be taken for code 7000.
constexpr platform::StringEntry kTexts[] = {
    {kErrorTextBase + 1, "Não foi possível alocar mais memória."},
    {kErrorTextBase + 2, "Memória RAM foi corrompida."},
    {kErrorTextBase + 1000, "Memória Fiscal foi desconectada."},
    {kErrorTextBase + 1012, "Erro na gravação de registro na memória fiscal."},
    {kErrorTextBase + 6000, "Relógio do ECF inconsistente."},
    {kErrorTextBase + 6001, "Data, hora informadas não estão consistentes."},
    {kErrorTextBase + 7003, "Impressora está sem papel para imprimir."},
    {kErrorTextBase + 7004, "Faltou papel durante a impressão do comando."},
    {kErrorTextBase + 8000, "Comando fora de seqüência."},
    {kErrorTextBase + 8005, "Alíquota não carregada."},
    {kErrorTextBase + 8014, "Meio de Pagamento não definido."},
    {kErrorTextBase + 8096, "Comando válido somente após a abertura do dia."},
    {kErrorTextBase + 10003, "Erro interno."},
    {kErrorTextBase + 11001, "Erro de sintaxe na lista de parâmetros."},
    {kErrorTextBase + 11006, "Não existe o comando no protocolo."},
    {kErrorTextBase + 11010, "Tempo de execução esgotado."},
    {kErrorTextBase + 11016, "Fila de comandos cheia."},
    {kErrorTextBase + 15007, "Dia já fechado."},
    {kErrorTextBase + 15008, "Dia aberto."},
    {kErrorTextBase + 15009, "Falta reducao Z."},
    {kErrorTextBase + 15013, "Não há sinal de DTR."},
};

}  // namespace

// The header's extern declaration gives this const object external linkage; without it the name
// would stay private to this source.
const platform::StringTable kPrinterErrorTexts{kTexts};

}  // namespace kx::ecfelgin2
