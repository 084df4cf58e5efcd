// The records a host hands a fiscal driver, built as the host lays them
// out: an item whose texts stay alive with it, and a closing record followed
// by its payments.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kx/fiscal/records.h"

namespace kx::testing {

// A host item with its texts kept alive.
struct HostItem {
  std::string name, code, unit = "UN", ean;
  FISCAL_ITEM record{};

  HostItem(std::string n, std::string c, double quantity, double price, char tax,
           double discountPerUnit = 0)
      : name(std::move(n)), code(std::move(c)) {
    record.Quantidade = quantity;
    record.PrecoUnitario = price;
    record.Aliquota = tax;
    record.Desconto = discountPerUnit;
    bind();
  }
  HostItem(const HostItem& o) : name(o.name), code(o.code), unit(o.unit), ean(o.ean) {
    record = o.record;
    bind();
  }
  HostItem& operator=(const HostItem&) = delete;
  void bind() {
    record.NomeProduto = name.c_str();
    record.CodProduto = code.c_str();
    record.Unidade = unit.c_str();
    record.CodigoEAN = ean.c_str();
  }
};

struct HostPayment {
  std::int32_t modality = 1;
  std::int32_t subtype = 0;
  std::string name;
  double amount = 0;
};

// FISCAL_VENDA followed by its payments, as the host lays them out.
class HostSale {
 public:
  // A zeroed record with `payments` as its count and room for that many
  // zeroed payments (none for a negative count).
  explicit HostSale(std::int32_t payments)
      : bytes_(sizeof(FISCAL_VENDA) +
               sizeof(FISCAL_PAGAMENTO) * static_cast<std::size_t>(payments > 0 ? payments : 0)) {
    header().NumPagamentos = payments;
  }
  HostSale(double total, double discount, const std::vector<HostPayment>& payments,
           std::vector<std::string> messages = {})
      : HostSale(static_cast<std::int32_t>(payments.size())) {
    messages_ = std::move(messages);
    header().Total = total;
    header().Desconto = discount;
    for (std::size_t i = 0; i < messages_.size() && i < FISCAL_VENDA_MENSAGENS; ++i) {
      header().Mensagem[i] = messages_[i].c_str();
    }
    for (std::size_t i = 0; i < payments.size(); ++i) {
      FISCAL_PAGAMENTO& p = payment(i);
      p.Modalidade = payments[i].modality;
      p.SubModalidade = payments[i].subtype;
      std::strncpy(p.Nome, payments[i].name.c_str(), sizeof p.Nome - 1);
      p.Valor = payments[i].amount;
    }
  }
  // The message lines point into the record's own strings.
  HostSale(const HostSale&) = delete;
  HostSale& operator=(const HostSale&) = delete;

  FISCAL_VENDA& header() { return *reinterpret_cast<FISCAL_VENDA*>(bytes_.data()); }
  FISCAL_PAGAMENTO& payment(std::size_t i) {
    return reinterpret_cast<FISCAL_PAGAMENTO*>(bytes_.data() + sizeof(FISCAL_VENDA))[i];
  }
  const FISCAL_VENDA* record() const {
    return reinterpret_cast<const FISCAL_VENDA*>(bytes_.data());
  }

 private:
  std::vector<std::string> messages_;
  std::vector<unsigned char> bytes_;
};

}  // namespace kx::testing
