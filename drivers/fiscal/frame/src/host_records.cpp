#include "kx/fiscal/host_records.h"

#include <cstring>

#include "kx/driverproc.h"
#include "kx/fiscal/host_text.h"

namespace kx::fiscal {
namespace {

// Host records are packed: fields are read by value, never by reference.
std::string text(const char* pointer) { return std::string(hostText(pointer, kHostTextLimit)); }

}  // namespace

std::int32_t readSale(const FISCAL_VENDA* sale, std::int32_t maxMessages, Sale* out,
                      MessageLines rule) {
  if (sale == nullptr || out == nullptr) return DRVRET_PARAMETRO;
  const std::int32_t count = sale->NumPagamentos;
  if (count < 0) return DRVRET_PARAMETRO;

  Sale read;
  read.desconto = sale->Desconto;
  read.acrescimo = sale->Acrescimo;
  read.total = sale->Total;
  read.vinculado = sale->Vinculado != 0;
  read.idConsumidor = text(sale->IdConsumidor);
  read.nomeConsumidor = text(sale->NomeConsumidor);
  read.enderecoConsumidor = text(sale->EnderecoConsumidor);
  const std::int32_t lines =
      maxMessages < FISCAL_VENDA_MENSAGENS ? maxMessages : FISCAL_VENDA_MENSAGENS;
  for (std::int32_t i = 0; i < lines; ++i) {
    const char* line = sale->Mensagem[i];
    if (line == nullptr) {
      if (rule == MessageLines::kEveryNonNull) continue;
      break;
    }
    if (*line == '\0' && rule == MessageLines::kToNullOrEmpty) break;
    read.mensagens.emplace_back(hostText(line, kHostTextLimit));
  }
  const FISCAL_PAGAMENTO* payments = fiscalPayments(sale);
  read.pagamentos.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    FISCAL_PAGAMENTO p;
    std::memcpy(&p, payments + i, sizeof p);
    read.pagamentos.push_back({p.Modalidade, p.SubModalidade, std::string(boundedText(p.Nome)),
                               std::string(boundedText(p.Complemento)), p.Valor});
  }
  *out = std::move(read);
  return 0;
}

std::int32_t readItem(const FISCAL_ITEM* item, Item* out) {
  if (item == nullptr || out == nullptr) return DRVRET_PARAMETRO;
  Item read;
  read.nome = text(item->NomeProduto);
  read.codigo = text(item->CodProduto);
  read.unidade = text(item->Unidade);
  read.quantidade = item->Quantidade;
  read.precoUnitario = item->PrecoUnitario;
  read.desconto = item->Desconto;
  read.aliquota = item->Aliquota;
  read.codigoEan = text(item->CodigoEAN);
  read.numItem = item->NumItem;
  read.totalItem = item->TotalItem;
  read.descontoItem = item->DescontoItem;
  *out = std::move(read);
  return 0;
}

}  // namespace kx::fiscal
