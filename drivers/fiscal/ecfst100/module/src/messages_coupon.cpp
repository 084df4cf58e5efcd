// The coupon: opening, items, discounts, cancellations, the close with its
// payments and message, receipts of payment and the non-fiscal report.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kx/ecfst100/blocks.h"
#include "kx/fiscal/host_text.h"
#include "kx/fiscal/item_totals.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/numbers.h"
#include "st100_driver.h"

namespace kx::ecfst100 {
namespace {

// Turns the host's coupon records into numbered printer commands sent through exec. AbreCupom
// starts the bookkeeping, VendeItem counts items into itemCount_, and FechaCupom relies on that
// count, compares the printer's total with the host's, then sends discount, payments and message
// in that order. close_ records what the printer has already taken of a close, so a repeated
// message skips it, and resetCoupon wipes both once the coupon ends. Receipts of payment share
// close_ and payments() with the coupon.
constexpr std::size_t kHostField = 20;
constexpr std::size_t kComplementMax = 255;
constexpr std::int32_t kMessages = 8;
constexpr double kNoDiscount = 0.001;

// Copies a field out by its byte offset, so the record need not be aligned for T. T must be the
// field's own type, because its size decides how many bytes are read.
template <typename T>
T FieldOf(const FISCAL_ITEM* item, std::size_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(item) + offset, sizeof value);
  return value;
}

// Pads on the left only: the 8 characters of "OBRIGADO" leave 48 of the 56 columns, so 24 spaces
// go in front. Returning longer lines early also keeps the unsigned subtraction from wrapping.
std::string Centred(const std::string& line) {
  if (line.size() >= kColumns) return line;
  return std::string((kColumns - line.size()) / 2, ' ') + line;
}

}  // namespace

void St100::resetCoupon() {
  itemCount_ = 0;
  close_ = {};
}

// A null coupon is accepted and opens without salesperson or consumer. The old names and progress
// are dropped before command 1 goes out, so they are gone even when the printer refuses.
std::int32_t St100::AbreCupom(const FISCAL_CUPOM* coupon) {
  salesperson_.clear();
  consumerId_.clear();
  if (coupon != nullptr) {
    FISCAL_CUPOM c{};
    std::memcpy(&c, coupon, sizeof c);
    salesperson_ = std::string(fiscal::hostText(c.Vendedor, kHostField));
    consumerId_ = std::string(fiscal::hostText(c.IdConsumidor, kHostField));
  }
  resetCoupon();
  return exec(1, {}) ? 0 : DRVRET_ERRO;
}

// Works without the printer and writes the results into the host's own record. DescontoItem is
// written only when there is a discount; otherwise the host's value stays.
std::int32_t St100::CalculaItem(FISCAL_ITEM* item) {
  fiscal::Item read;
  if (fiscal::readItem(item, &read) != 0) return DRVRET_PARAMETRO;
  const fiscal::ItemTotals t =
      fiscal::TruncatingItemTotals(read.quantidade, read.precoUnitario, read.desconto);
  auto* bytes = reinterpret_cast<unsigned char*>(item);
  std::memcpy(bytes + offsetof(FISCAL_ITEM, TotalItem), &t.total, sizeof t.total);
  if (read.desconto > kNoDiscount) {
    std::memcpy(bytes + offsetof(FISCAL_ITEM, DescontoItem), &t.discount, sizeof t.discount);
  }
  return 0;
}

std::int32_t St100::VendeItem(FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return DRVRET_PARAMETRO;
  const fiscal::ItemTotals totals =
      fiscal::TruncatingItemTotals(item.quantidade, item.precoUnitario, item.desconto);
  double price = item.precoUnitario;
  double discount = totals.discount;
  // With semDesconto_ the discount moves into the unit price: 5.50 less 0.50 is sold at 5.00.
  // Clearing discount then keeps command 4 from taking it off a second time.
  if (item.desconto > kNoDiscount && semDesconto_) {
    price = KXAUX_AjustaDecimais(item.precoUnitario - item.desconto);
    discount = 0;
  }
  std::string params;
  AddParam(params, Amount(item.quantidade, 3));
  AddParam(params, Field(vendeEan_ && !item.codigoEan.empty() ? item.codigoEan : item.codigo));
  AddParam(params, Amount(price, 2));
  AddParam(params, Field(item.unidade));
  if (item.aliquota >= '0' && item.aliquota <= '>') {
    AddParam(params,
             TaxRate('T', FieldOf<double>(host, offsetof(FISCAL_ITEM, PercentualAliquota))));
  } else {
    const char letter = item.aliquota == 'F' || item.aliquota == 'I' ? item.aliquota : 'N';
    AddParam(params, std::string(1, letter) + "1");
  }
  std::string description = item.nome;
  const std::string_view complement = fiscal::hostText(
      FieldOf<const char*>(host, offsetof(FISCAL_ITEM, Complemento)), kComplementMax);
  if (!complement.empty()) description += "\r\n" + std::string(complement);
  AddParam(params, Field(fiscal::FoldAccents(fiscal::MaskTotal(description))));
  if (!exec(2, params)) return DRVRET_ERRO;
  // Counted once the printer has it: a refused item is no item of the coupon.
  ++itemCount_;
  if (discount > kNoDiscount) {
    if (!exec(4, Amount(discount, 2))) {
      // The refusal of the discount is what the host is told about.
      const ecfst100::Link::Saved refusal = link_.save();
      // Asks the printer to take back the item just sold, so that a host repeating the sale does
      // not get it twice. This exchange changes the link's state, hence the save and restore
      // around it.
      exec(5, {});
      link_.restore(refusal);
      return DRVRET_ERRO;
    }
  }
  return 0;
}

// Cancels the last item the printer reports in L1. out is zeroed first and filled only after
// command 5 succeeds, so a failure leaves 0 there.
std::int32_t St100::CancelaItem(double* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (!link_.readInfo("L1")) return DRVRET_ERRO;
  const std::uint32_t number = NumberAt(link_.data(), 8, 4);
  if (number == 0) return DRVRET_BLOQUEADO;
  if (!link_.readInfo("Q" + std::to_string(number))) return DRVRET_BLOQUEADO;
  const double amount = AmountAt(link_.data(), 62, 12);
  if (!exec(5, std::to_string(number))) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &amount, sizeof amount);
  return 0;
}

std::int32_t St100::CancelaItemNumero(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return DRVRET_PARAMETRO;
  return exec(5, std::to_string(item.numItem)) ? 0 : DRVRET_ERRO;
}

std::int32_t St100::CancelaCupom(double* out) {
  if (out != nullptr) std::memset(out, 0, sizeof *out);
  if (ReadState() < 0) return DRVRET_ERRO;
  // A copy, not a reference: the L1 read below brings a new header, while the fallback to command
  // 7 must judge the state that ReadState saw.
  const Header state = link_.finalHeader();
  if (!link_.readInfo("L1")) return DRVRET_ERRO;
  const double total = AmountAt(link_.data(), 25, 13);
  if (!exec(8, {})) {
    // 07 ends a coupon as a sale: it may only close a document that is not
    // a fiscal coupon.
    const std::uint8_t phase = state.byte(11) & 0x70;
    const bool coupon = phase == 0x10 || phase == 0x20 || phase == 0x30;
    if (coupon || state.byte(9) == 'A' || !exec(7, {})) return DRVRET_ERRO;
  }
  if (out != nullptr) std::memcpy(out, &total, sizeof total);
  resetCoupon();
  return 0;
}

// Without a mapping the printer's number is m + 1. With one, an exact entry for m * 256 + s wins
// over the first entry sharing only m: given the single entry 258 (m 1, s 2), the pair 1 and 5
// looks for 261, finds none, then matches because 258 >> 8 is 1. Answering m 0 first keeps table
// entries left at zero from matching it.
unsigned St100::paymentMethod(std::int32_t m, std::int32_t s) const {
  if (!mapeiaModalidade_) return static_cast<unsigned>(m + 1);
  if (m == 0) return 1;
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    if ((mapeamento_[i] & 0xFFFF) == m * 256 + s) return static_cast<unsigned>(mapeamentoSweda_[i]);
  }
  for (std::size_t i = 0; i < kMappingEntries; ++i) {
    if ((mapeamento_[i] >> 8) == m) return static_cast<unsigned>(mapeamentoSweda_[i]);
  }
  return static_cast<unsigned>(m + 1);
}

// Starts at the first payment not yet taken. If the second of three is refused, paymentsDone is 1
// and the retry resumes at index 1, so the host must repeat the same list in the same order.
std::int32_t St100::payments(const fiscal::Sale& sale) {
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    std::string params = std::to_string(paymentMethod(p.modalidade, p.subModalidade));
    AddParam(params, Amount(p.valor, 2));
    if (!exec(6, params)) return DRVRET_ERRO;
    close_.paymentsDone = i + 1;
  }
  return 0;
}

std::int32_t St100::FechaCupom(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  // The LJ line added below uses up one of the eight message lines, leaving the host seven.
  const std::int32_t lines = identification() != 0 ? kMessages - 1 : kMessages;
  if (fiscal::readSale(record, lines, &sale, fiscal::MessageLines::kEveryNonNull) != 0)
    return DRVRET_PARAMETRO;
  if (itemCount_ == 0 && !close_.active) return DRVRET_BLOQUEADO;
  if (!link_.readInfo("L1")) return DRVRET_ERRO;
  const std::uint32_t coo = NumberAt(link_.data(), 2, 6);
  const double printerTotal = AmountAt(link_.data(), 25, 13);
  const Header& state = link_.finalHeader();
  // Evaluated before any further command, because state refers to the link's current header and
  // not to a copy.
  const std::uint8_t phase = state.byte(11) & 0x70;
  const bool open = phase == 0x10 || phase == 0x20 || phase == 0x30 || state.byte(9) != 'A';
  // A retry of a close that stopped half way goes on where it stopped.
  if (!close_.active || close_.coo != coo) close_ = {true, coo};
  if (!open) {
    // The printer ended this coupon already when the close got as far as
    // its last command: only the bookkeeping is left.
    if (close_.paymentsDone > 0 && close_.paymentsDone >= sale.pagamentos.size()) {
      resetCoupon();
      return 0;
    }
    // Also reached when close_ was started just above: paymentsDone is then 0, so a coupon whose
    // payments were not sent here is not reported as closed.
    return DRVRET_ERRO;
  }
  // The record's total is net of its discount, which command 55 takes off only later, so it is
  // added back for the comparison: 17.50 + 0.50 must match a printer total of 18.00.
  const double hostTotal = sale.total + sale.desconto;
  logTrace("Total da Venda DRV: %.2lf", printerTotal);
  logTrace("Total da Venda PDV: %.2lf", hostTotal);
  if (std::fabs(KXAUX_AjustaDecimais(hostTotal - printerTotal)) > 0.001) {
    link_.setLastCode(kCodeSync);
    logError("Sincronismo PDV: %.2lf DRV: %.2lf", hostTotal, printerTotal);
    return DRVRET_ERRO;
  }
  if (std::fabs(sale.desconto) > 0.0001 && !close_.discounted) {
    if (!exec(55, Amount(sale.desconto, 2))) return DRVRET_ERRO;
    close_.discounted = true;
  }
  if (payments(sale) != 0) return DRVRET_ERRO;
  if (identification() != 0 && !consumerId_.empty() && !close_.identified) {
    exec(12, Field(consumerId_) + "|||1");
    close_.identified = true;
  }
  std::string message;
  for (const std::string& m : sale.mensagens) {
    if (!message.empty()) message += "\r\n";
    message += Centred(m);
  }
  if (identification() != 0) {
    char line[96];
    // At least three digits, so a Loja of 7 gives "LJ:007".
    std::snprintf(line, sizeof line, "LJ:%03d", static_cast<int>(dadosPdv().Loja));
    std::string extra = line;
    if (!salesperson_.empty()) extra += " VEND:" + salesperson_;
    if (!operatorCode().empty()) extra += " OP:" + operatorCode();
    if (!message.empty()) message += "\r\n";
    message += extra;
  }
  if (!exec(7, Field(message))) return DRVRET_ERRO;
  resetCoupon();
  return 0;
}

// Progress left by an earlier close must go, or payments() would skip the first payments of this
// receipt.
std::int32_t St100::AbreRecebimento() {
  close_ = {};
  return exec(20, {}) ? 0 : DRVRET_ERRO;
}

std::int32_t St100::ValorRecebimento(const void* amount) {
  if (amount == nullptr) return DRVRET_PARAMETRO;
  double value = 0;
  std::memcpy(&value, amount, sizeof value);
  std::string params = receiptName_;
  AddParam(params, Amount(value, 2));
  return exec(21, params) ? 0 : DRVRET_ERRO;
}

std::int32_t St100::FechaRecebimento(const FISCAL_VENDA* record) {
  fiscal::Sale sale;
  if (fiscal::readSale(record, kMessages, &sale, fiscal::MessageLines::kEveryNonNull) != 0)
    return DRVRET_PARAMETRO;
  // A retry goes on where the last try stopped.
  if (!close_.active) close_ = {true, 0};
  if (sale.desconto != 0 && !close_.discounted) {
    if (!exec(55, Amount(sale.desconto, 2))) return DRVRET_ERRO;
    close_.discounted = true;
  }
  if (payments(sale) != 0) return DRVRET_ERRO;
  // Sent without text: the record's messages are not printed on a receipt.
  if (!exec(7, {})) return DRVRET_ERRO;
  close_ = {};
  return 0;
}

// Sends the host's DescontoItem as it stands, with no recalculation, and names the item by number,
// which VendeItem leaves out for the item it has just sold.
std::int32_t St100::DescontoItem(const FISCAL_ITEM* host) {
  fiscal::Item item;
  if (fiscal::readItem(host, &item) != 0) return DRVRET_PARAMETRO;
  const double discount = FieldOf<double>(host, offsetof(FISCAL_ITEM, DescontoItem));
  std::string params = Amount(discount, 2);
  AddParam(params, std::to_string(item.numItem));
  return exec(4, params) ? 0 : DRVRET_ERRO;
}

std::int32_t St100::ImprimeTexto(const char* text, std::uint32_t flags) {
  if (tipoVinculado_ == 0) return 0;
  if (text == nullptr) return DRVRET_ERRO;
  // The printer takes these texts as they are: no masking, no folding.
  const std::uint32_t lineFlags = flags & ~std::uint32_t{IMP_TRACO};
  if ((flags & IMP_TRACO) == 0) return printLine(text, lineFlags) == 0 ? 0 : DRVRET_ERRO;
  // Ending the line here puts the dashes on the next one, as many as the text has bytes: "TOTAL"
  // gets five.
  if (printLine(text, lineFlags | IMP_FIMLINHA) != 0) return DRVRET_ERRO;
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  return fiscal::RepeatCharLine(*this, '-', length, lineFlags) == 0 ? 0 : DRVRET_ERRO;
}

std::int32_t St100::AvancaLinhas(std::uint16_t count, std::uint16_t) {
  if (tipoVinculado_ == 0 || count == 0) return 0;
  unsigned left = count;
  // A waiting line counts as one of those asked for: with text pending, a count of 3 prints that
  // text and two empty lines.
  if (!pending_.empty()) {
    if (!flushLine()) return 0;
    --left;
  }
  for (; left > 0; --left) {
    if (!exec(25, "\r\n")) break;
  }
  return 0;
}

std::int32_t St100::AbreNaoFiscal(std::int32_t kind) {
  if (kind == 1 && ReadState() == TERMINAL_VENDAEMANDAMENTO) CancelaCupom(nullptr);
  return exec(43, title_.empty() ? "RELATORIO" : title_) ? 0 : DRVRET_ERRO;
}

std::int32_t St100::FechaNaoFiscal() {
  // A line still waiting is printed before the document ends.
  if (!pending_.empty()) flushLine();
  return exec(7, {}) ? 0 : DRVRET_ERRO;
}

}  // namespace kx::ecfst100
