// The coupon: opening, items, cancellations, the close with its payments,
// and the non-fiscal documents.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "elgin_driver.h"
#include "kx/fiscal/item_totals.h"
#include "kx/fiscal/text.h"
#include "kx/kxaux/numbers.h"

namespace kx::ecfelgin2 {
namespace {

// Commands that open or end a document may take far longer than the 5000 ms that exec allows by
// default.
constexpr std::uint32_t kDocumentMs = 30000;
constexpr std::int32_t kPaperRanOut = 7004;
constexpr std::size_t kMessageMax = 511;
constexpr std::size_t kColumns = 48;

// Copies at most max characters, so a host field without a terminator is not read beyond that;
// null gives an empty string.
std::string bounded(const char* text, std::size_t max) {
  return text == nullptr ? std::string() : std::string(text, strnlen(text, max));
}

// Half to even on the third decimal, as the printer rounds its item totals.
double roundHalfEven(double value) {
  // Negative values end here too and give 0.
  if (value < 0.00001) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  const char* point = std::strchr(text, '.');
  // A whole number has no decimals to decide on.
  if (point == nullptr || std::strspn(point + 1, "0") == std::strlen(point + 1))
    return KXAUX_AjustaDecimais(value);
  const double truncated = KXAUX_TruncaDecimaisCasas(value, 2);
  const char third = point[3];
  // The decision is made on the decimal text, not on the binary value. 3.525 has an even second
  // decimal and nothing after the 5, so it stays 3.52; 3.535 goes up to 3.54, and 3.5251 goes up
  // to 3.53 because of its tail.
  const bool tail = std::strspn(point + 4, "0") != std::strlen(point + 4);
  const bool oddSecond = ((point[2] - '0') % 2) != 0;
  if (third > '5' || (third == '5' && (tail || oddSecond)))
    return KXAUX_AjustaDecimais(truncated + 0.01);
  return truncated;
}

}  // namespace

// The discount comes in per unit and goes out for the whole item, and the total is net of it: 3 at
// 2.00 with 0.10 off gives a discount of 0.30 and a total of 5.70. CalculaItem and VendeItem both
// use this, so the host is shown the same figures the sale works with.
void Elgin2::itemTotals(double quantity, double price, double discount, double* total,
                        double* itemDiscount) const {
  *itemDiscount = 0;
  // This model truncates where the others round half to even, so it has a calculation of its own.
  if (model_ == Model::kTermoprinter) {
    const kx::fiscal::ItemTotals totals =
        kx::fiscal::TruncatingItemTotals(quantity, price, discount);
    *total = totals.total;
    *itemDiscount = totals.discount;
    return;
  }
  *total = roundHalfEven(quantity * price);
  if (discount > 0.001) {
    *itemDiscount = KXAUX_AjustaDecimais(discount * quantity);
    *total -= *itemDiscount;
  }
}

std::int32_t Elgin2::CalculaItem(FISCAL_ITEM* item) {
  if (item == nullptr) return DRVRET_PARAMETRO;
  double total = 0, discount = 0;
  itemTotals(item->Quantidade, item->PrecoUnitario, item->Desconto, &total, &discount);
  item->TotalItem = total;
  item->DescontoItem = discount;
  return 0;
}

std::int32_t Elgin2::taxIndex(char code) const {
  // The range runs on through the characters after '9': '1' gives 0, '9' gives 8, ':' gives 9 and
  // '@' gives 15. Letters get negative indexes, and an unknown code falls back to 0.
  if (code >= '1' && code <= '@') return code - '1';
  switch (code) {
    case '0':
      return firstIcmsRate_.value_or(0);
    case 'F':
      return -2;
    case 'I':
      return -3;
    case 'N':
      return -4;
    default:
      return 0;
  }
}

// Everything kept from the last coupon is dropped before the command goes out, the close progress
// and the linked payment included; otherwise a new coupon could skip its discount or payments.
std::int32_t Elgin2::AbreCupom(const FISCAL_CUPOM* coupon) {
  layer_.clearText();
  vendedor_.clear();
  consumerId_.clear();
  consumerName_.clear();
  consumerAddress_.clear();
  if (coupon != nullptr) {
    vendedor_ = bounded(coupon->Vendedor, 20);
    consumerId_ = bounded(coupon->IdConsumidor, 20);
    // Name and address are taken only together with an identification.
    if (coupon->IdConsumidor != nullptr) {
      consumerName_ = bounded(coupon->NomeConsumidor, 30);
      consumerAddress_ = bounded(coupon->EnderecoConsumidor, 80);
    }
  }
  itemCount_ = 0;
  lastItemTotal_ = 0;
  close_ = {};
  forgetLinked();
  params().clear();
  return exec("AbreCupomFiscal", kDocumentMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin2::VendeItem(FISCAL_ITEM* record) {
  fiscal::Item item;
  if (fiscal::readItem(record, &item) != 0) return DRVRET_PARAMETRO;
  double total = 0, discount = 0;
  itemTotals(item.quantidade, item.precoUnitario, item.desconto, &total, &discount);
  double price = item.precoUnitario;
  // With semDesconto_ the discount goes into the unit price: 10.00 less 1.00 is sold at 9.00.
  // Setting discount to 0 then keeps the separate discount command below from taking it off twice.
  if (item.desconto > 0.001 && semDesconto_) {
    price = KXAUX_AjustaDecimais(item.precoUnitario - item.desconto);
    discount = 0;
  }
  params().clear();
  params().AddMoneyParam("PrecoUnitario", price);
  params().AddMoneyParam("Quantidade", item.quantidade);
  const bool ean = vendeEan_ && !item.codigoEan.empty();
  params().AddTextParam("CodProduto", ean ? item.codigoEan : item.codigo);
  params().AddTextParam("NomeProduto", fiscal::FoldAccents(fiscal::MaskTotal(
                                           item.nome.substr(0, 259), fiscal::Backslash::kSlash)));
  params().AddTextParam("Unidade", item.unidade);
  params().AddIntParam("CodAliquota", taxIndex(item.aliquota));
  if (!exec(model_ == Model::kTermoprinter ? "VendaDeItem" : "VendeItem")) return DRVRET_ERRO;
  // The printer sold it: it counts from here, whatever its discount does.
  ++itemCount_;
  // The item stands at its gross value until the printer accepts the discount. For 2 at 10.00 with
  // 1.00 off each it is 20.00 here and 18.00 at the end.
  lastItemTotal_ = total + discount;
  if (discount > 0.001) {
    params().clear();
    params().AddFlagParam("Cancelar", false);
    params().AddMoneyParam("ValorAcrescimo", -discount);
    if (!exec("AcresceItemFiscal")) {
      // The cancelling command below can replace the last error, so the first failure is kept and
      // put back for the host. The item itself remains sold.
      const std::int32_t code = protocol_.lastError();
      const std::string text = protocol_.lastErrorText();
      params().clear();
      params().AddFlagParam("Cancelar", true);
      exec("AcresceItemFiscal");
      protocol_.setLastError(code, text);
      return DRVRET_ERRO;
    }
  }
  lastItemTotal_ = total;
  return 0;
}

std::int32_t Elgin2::CancelaItem(double* out) {
  // Zero means there is no last item to cancel: none was sold yet, or it was already cancelled.
  // This blocks a second cancellation in a row.
  if (lastItemTotal_ <= 0.001) return DRVRET_BLOQUEADO;
  // Copied as bytes, so the host's pointer need not be aligned.
  if (out != nullptr) std::memcpy(out, &lastItemTotal_, sizeof lastItemTotal_);
  params().clear();
  if (!exec("CancelaItemFiscal")) return DRVRET_ERRO;
  lastItemTotal_ = 0;
  return 0;
}

std::int32_t Elgin2::CancelaItemNumero(const FISCAL_ITEM* item) {
  if (item == nullptr) return DRVRET_PARAMETRO;
  params().clear();
  params().AddIntParam("NumItem", item->NumItem);
  return exec("CancelaItemFiscal") ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin2::DescontoItem(const FISCAL_ITEM* item) {
  if (item == nullptr) return DRVRET_PARAMETRO;
  params().clear();
  params().AddFlagParam("Cancelar", false);
  params().AddIntParam("NumItem", item->NumItem);
  // A discount is sent as a negative surcharge, here for the item with the given number.
  params().AddMoneyParam("ValorAcrescimo", -item->DescontoItem);
  return exec("AcresceItemFiscal") ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin2::CancelaCupom(double* out) {
  const double zero = 0;
  // The host gets 0 on each early return; the real total is written only after the printer has
  // cancelled.
  if (out != nullptr) std::memcpy(out, &zero, sizeof zero);
  const std::int32_t state = layer_.ReadState();
  if (state == DRVRET_NAOPRONTO) return DRVRET_ERRO;
  if (state != TERMINAL_VENDAEMANDAMENTO) return DRVRET_BLOQUEADO;
  const std::optional<std::int64_t> fiscalState = layer_.readInteger("EstadoFiscal");
  if (!fiscalState) return DRVRET_ERRO;
  const auto bits = static_cast<std::uint32_t>(*fiscalState);
  double total = 0;
  // The total is read before the cancellation, while the document is still open; a failed reading
  // counts as 0 and does not stop the cancelling.
  if ((bits & 0x1E) != 0) {
    total = layer_.readMoney("TotalDocLiquido").value_or(0);
  } else if ((bits & 0x60) != 0) {
    // In these states the document is ended, not cancelled, and the coupon's counters are left
    // alone.
    params().clear();
    addOperator(supervisorCode());
    return exec("EncerraDocumento", kDocumentMs) ? 0 : DRVRET_ERRO;
  }
  params().clear();
  addOperator(supervisorCode());
  if (!exec("CancelaCupom", kDocumentMs)) return DRVRET_ERRO;
  if (out != nullptr) std::memcpy(out, &total, sizeof total);
  close_ = {};
  itemCount_ = 0;
  lastItemTotal_ = 0;
  return 0;
}

// Turns the host's payment method m and submethod s into the printer's index. Without the mapping
// it is simply m - 1.
std::int32_t Elgin2::printerMethod(std::int32_t m, std::int32_t s) const {
  if (m == 0) return layer_.cashMethod();
  if (!mapeia_) return m - 1;
  const std::size_t rows = std::min(mapeamento_.size(), mapeamentoLogger_.size());
  if (s != 0) {
    for (std::size_t r = 0; r < rows; ++r) {
      const std::int32_t v = mapeamento_[r];
      // A row holds m * 256 + s: method 2 with submethod 3 is 515. The row at the same position in
      // mapeamentoLogger_ gives the answer, so only rows present in both lists are searched.
      if ((v & 0xFF) != 0 && (v & 0xFFFF) == m * 256 + s) return mapeamentoLogger_[r];
    }
  }
  // Without an exact match the first row of the method wins, whatever its submethod: 515 >> 8 is
  // 2, so that row also serves method 2 with submethod 7.
  for (std::size_t r = 0; r < rows; ++r) {
    if ((mapeamento_[r] >> 8) == m) return mapeamentoLogger_[r];
  }
  return m + 1;
}

std::int32_t Elgin2::FechaCupom(const FISCAL_VENDA* record) {
  // Forgotten even if this close fails, so a linked document cannot use the payment of an earlier
  // sale.
  forgetLinked();
  if (itemCount_ == 0) return DRVRET_BLOQUEADO;
  fiscal::Sale sale;
  if (fiscal::readSale(record, identification() != 0 ? 7 : 8, &sale,
                       fiscal::MessageLines::kEveryNonNull) != 0)
    return DRVRET_PARAMETRO;

  // The totals are compared only when a close begins, as a retry may find the discount or payments
  // already registered. The printer does not know the discount yet, so it is added back: a sale of
  // 90.00 with 10.00 off must match 100.00.
  if (!close_.active) {
    const std::optional<double> printer = layer_.readMoney("TotalDocLiquido");
    if (!printer) return DRVRET_ERRO;
    const double host = sale.total + sale.desconto;
    logTrace("Total Impressora: %.2f, DRV: %.2f", *printer, host);
    if (std::fabs(KXAUX_AjustaDecimais(*printer - host)) > 0.001) {
      protocol_.setLastError(kErrTotals, "Erro de sincronismo");
      logError("Sincronismo PDV: %.2f DRV: %.2f", host, *printer);
      return DRVRET_ERRO;
    }
    close_.active = true;
  }
  // A retried close goes on from where the last one stopped.
  if (sale.desconto != 0 && !close_.discountDone) {
    params().clear();
    params().AddFlagParam("Cancelar", false);
    params().AddMoneyParam("ValorAcrescimo", -sale.desconto);
    if (!exec("AcresceSubtotal")) return DRVRET_ERRO;
  }
  close_.discountDone = true;
  // Progress is recorded after each accepted payment. If the second of three fails, the retry
  // starts at index 1, so the host must send the same payments in the same order.
  for (std::size_t i = close_.paymentsDone; i < sale.pagamentos.size(); ++i) {
    const fiscal::Payment& p = sale.pagamentos[i];
    const std::int32_t method = printerMethod(p.modalidade, p.subModalidade);
    params().clear();
    params().AddIntParam("CodMeioPagamento", method);
    params().AddMoneyParam("Valor", p.valor);
    if (!exec("PagaCupom")) return DRVRET_ERRO;
    close_.paymentsDone = i + 1;
  }
  // Goes over all payments, also those accepted in an earlier try, and keeps the first linked one
  // for AbreNaoFiscal.
  for (const fiscal::Payment& p : sale.pagamentos) {
    const std::int32_t method = printerMethod(p.modalidade, p.subModalidade);
    if (layer_.linked(method)) {
      linkedMethod_ = method;
      linkedAmount_ = p.valor;
      break;
    }
  }

  std::vector<std::string> lines;
  for (const std::string& m : sale.mensagens) lines.push_back(m);
  if (identification() != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "LJ:%03d", static_cast<int>(dadosPdv().Loja));
    std::string l = line;
    if (!vendedor_.empty()) l += " VEND:" + vendedor_;
    lines.push_back(l);
  }
  // The lines go out joined by CR LF, cut at 511 characters in all: a line
  // that does not fit whole keeps what fits.
  std::size_t length = 0;
  std::vector<std::string> printed;
  for (const std::string& l : lines) {
    std::string centred = l;
    // Only the left side is padded: a line of 20 characters gets 14 spaces.
    if (l.size() < kColumns) centred = std::string((kColumns - l.size()) / 2, ' ') + l;
    centred = fiscal::FoldAccents(fiscal::MaskTotal(centred, fiscal::Backslash::kSlash));
    const std::size_t separator = printed.empty() ? 0 : 2;
    const std::size_t room = kMessageMax - length;
    // With 500 characters used the room is 11. A further line of 48 then keeps 9, as CR LF takes
    // 2, and the lines after it are dropped.
    if (separator + centred.size() > room) {
      if (room > separator) printed.push_back(centred.substr(0, room - separator));
      length = kMessageMax;
      break;
    }
    length += separator + centred.size();
    printed.push_back(centred);
  }
  if (length != 0) {
    // This model gets one command per line, the others one command for the whole text. A failure
    // here only loses text; the close goes on.
    if (model_ == Model::kTermoprinter) {
      for (const std::string& l : printed) {
        params().clear();
        params().AddTextParam("TextoLivre", l);
        if (!exec("ImprimeTexto")) break;
      }
    } else {
      params().clear();
      params().AddTextLinesParam("TextoLivre", printed);
      exec("ImprimeTexto");
    }
  }
  // An identification sent with the close replaces the one from the opening, cut to the same
  // lengths.
  if (!sale.idConsumidor.empty()) {
    consumerId_ = sale.idConsumidor.substr(0, 20);
    consumerName_ = sale.nomeConsumidor.substr(0, 30);
    consumerAddress_ = sale.enderecoConsumidor.substr(0, 80);
  }
  if (!consumerId_.empty()) {
    params().clear();
    params().AddTextParam("IdConsumidor", consumerId_);
    params().AddTextParam("EnderecoConsumidor", consumerAddress_);
    params().AddTextParam("NomeConsumidor", consumerName_);
    exec("IdentificaConsumidor");
  }
  params().clear();
  addOperator(operatorCode());
  if (!exec("EncerraDocumento")) {
    // Any other error returns with close_ intact, so a retry skips the discount and payments
    // already given. Paper running out at this point counts as a finished close: it is logged and
    // cleared, so the host sees success.
    if (protocol_.lastError() != kPaperRanOut) return DRVRET_ERRO;
    logError("Erro %d  em EncerraDocumento", static_cast<int>(protocol_.lastError()));
    protocol_.clearLastError();
  }
  close_ = {};
  itemCount_ = 0;
  lastItemTotal_ = 0;
  // The coupon is closed by now, so a failed cut or feed does not change the result.
  if (cortarPapel_) {
    params().clear();
    params().AddIntParam("TipoCorte", 1);
    exec("CortaPapel");
  }
  if (!sale.vinculado && linhasEntreCupons_ != 0) {
    params().clear();
    params().AddIntParam("Avanco", static_cast<std::int32_t>(linhasEntreCupons_));
    exec("AvancaPapel");
  }
  return 0;
}

std::int32_t Elgin2::AbreNaoFiscal(std::int32_t kind) {
  layer_.clearText();
  // Nothing is sent for this kind; the host just gets success.
  if (kind == 3) return 0;
  if (kind == NAOFISCAL_VINCULADO && linkedMethod_ >= 0) {
    params().clear();
    params().AddIntParam("CodMeioPagamento", linkedMethod_);
    params().AddMoneyParam("Valor", linkedAmount_);
    // If the printer refuses the linked document, the text goes out on a management report opened
    // below.
    if (exec("AbreCreditoDebito", kDocumentMs)) return 0;
  }
  if (kind == NAOFISCAL_GERENCIAL) {
    double ignored = 0;
    // A coupon still open is cancelled first. The answer is ignored, since having none open is
    // also reported as a failure.
    CancelaCupom(&ignored);
  }
  params().clear();
  params().AddIntParam("CodGerencial", 0);
  return exec("AbreGerencial", kDocumentMs) ? 0 : DRVRET_ERRO;
}

std::int32_t Elgin2::FechaNaoFiscal() {
  // A line begun but not ended is completed first, then the buffered text is flushed; both must
  // precede the command that ends the document.
  if (layer_.linePending()) layer_.AppendLine(IMP_FIMLINHA, nullptr);
  if (!layer_.FlushText()) return DRVRET_ERRO;
  params().clear();
  addOperator(operatorCode());
  if (!exec("EncerraDocumento", kDocumentMs)) return DRVRET_ERRO;
  afterDocument(true);
  return 0;
}

std::int32_t Elgin2::AvancaLinhas(std::uint16_t lines, std::uint16_t) {
  // The unfinished line is ended first, so that the feed comes after it.
  if (layer_.linePending()) layer_.AppendLine(IMP_FIMLINHA, nullptr);
  layer_.FeedLines(lines);
  return 0;
}

}  // namespace kx::ecfelgin2
