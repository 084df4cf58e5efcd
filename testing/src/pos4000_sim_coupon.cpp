// The coupon commands: the fiscal coupon from its opening to its end or
// cancellation, and the non-fiscal coupon and linked receipt that share its
// total and payment steps.
#include <cstdio>

#include "pos4000_sim_impl.h"

namespace kx::testing::pos4000 {
namespace {

std::string registerOfRate(std::uint8_t reg) {
  switch (reg) {
    case 11:
      return "F";
    case 12:
      return "I";
    case 13:
      return "N";
    default:
      return "T" + std::to_string(reg);
  }
}

std::string itemLine(std::size_t number, const std::string& code, const std::string& description,
                     const std::string& quantity, const std::string& unit, const std::string& price,
                     std::int64_t total) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%03zu %s %s %s%s X %s %s", number, code.c_str(),
                description.c_str(), quantity.c_str(), unit.c_str(), price.c_str(),
                formatCents(total).c_str());
  return buffer;
}

}  // namespace

std::uint8_t Simulator::Impl::executeFiscal(std::uint8_t command, Parser& in) {
  const bool inCoupon = doc == Doc::kCoupon;
  const bool inSale = inCoupon || doc == Doc::kNonFiscal;
  switch (command) {
    case 141: {
      if (doc != Doc::kNone) return inCoupon ? kErrInsideCoupon : kErrInvalidCommand;
      if (const std::uint8_t e = canSell()) return e;
      const std::string text = in.text();
      if (const std::uint8_t e = refuseText(text)) return e;
      openDocument(Doc::kCoupon);
      sale = Sale{};
      print("CUPOM FISCAL");
      if (!text.empty()) print(text);
      return 0;
    }
    case 193: {
      if (!inCoupon) return kErrOutsideCoupon;
      if (sale->phase != Sale::Phase::kSelling) return kErrTotalled;
      if (sale->subtotalOperated) return kErrAfterSubtotal;
      if (sale->items.size() >= 999) return kErrItemTableFull;
      const auto reg = in.byte();
      const std::string code = in.text();
      const std::string description = in.text();
      in.text();  // the field the driver leaves empty
      const std::string quantity = in.text();
      const std::string unit = in.text();
      const std::string price = in.text();
      if (!reg) return kErrDataSize;
      const bool rate = *reg >= 20 && *reg - 20u < rates.size();
      if (!rate && *reg != 11 && *reg != 12 && *reg != 13) return kErrBadRegister;
      if (const std::uint8_t e = refuseText(description)) return e;
      const auto milli = parseAmount(quantity, 3);
      const auto cents = parseAmount(price, 2);
      if (!milli || !cents) return kErrBadDigit;
      if (*milli == 0 || *cents == 0) return kErrZeroValue;
      const std::int64_t total = (*milli * *cents + 500) / 1000;
      sale->items.push_back(Item{total, 0, false, *reg});
      add("VENDABRUTA", total);
      add("GT", total);
      add(registerOfRate(*reg), total);
      print(itemLine(sale->items.size(), code, description, quantity, unit, price, total));
      return 0;
    }
    case 178:
    case 180: {
      if (!inCoupon) return kErrOutsideCoupon;
      if (sale->phase != Sale::Phase::kSelling) return kErrTotalled;
      const auto number = in.word();
      if (!number) return kErrDataSize;
      const std::size_t index = *number == 0xFFFF ? sale->items.size() : *number;
      if (index == 0 || index > sale->items.size()) return kErrBadItem;
      Item& item = sale->items[index - 1];
      if (item.cancelled) return kErrItemCancelled;
      if (command == 180) {
        item.cancelled = true;
        add("CANCEL", item.net());
        add(registerOfRate(item.reg), -item.net());
        print("CANCELAMENTO ITEM " + std::to_string(index) + " -" + formatCents(item.net()));
        return 0;
      }
      const auto amount = parseAmount(in.text(), 2);
      if (!amount) return kErrBadDigit;
      if (*amount == 0) return kErrZeroValue;
      if (item.discount != 0 || *amount >= item.total) return kErrBadDiscount;
      item.discount = *amount;
      add("DESCONTO", *amount);
      add(registerOfRate(item.reg), -*amount);
      print("DESCONTO ITEM " + std::to_string(index) + " -" + formatCents(*amount));
      return 0;
    }
    case 147: {
      if (!inCoupon) return kErrOutsideCoupon;
      if (sale->phase != Sale::Phase::kSelling) return kErrTotalled;
      if (sale->subtotalOperated) return kErrAfterSubtotal;
      const auto amount = parseAmount(in.text(), 2);
      const std::string line = in.text();
      if (!amount) return kErrBadDigit;
      if (*amount == 0) return kErrZeroValue;
      if (sale->subtotal() == 0) return kErrZeroSubtotal;
      if (*amount >= sale->subtotal()) return kErrDiscount100;
      if (const std::uint8_t e = refuseText(line)) return e;
      sale->subtotalDiscount = *amount;
      sale->subtotalOperated = true;
      add("DESCONTO", *amount);
      print("DESCONTO SUBTOTAL -" + formatCents(*amount));
      if (!line.empty()) print(line);
      return 0;
    }
    case 153: {
      if (!inSale) return kErrOutsideCoupon;
      if (sale->phase != Sale::Phase::kSelling) return kErrTotalled;
      const std::string line = in.text();
      if (const std::uint8_t e = refuseText(line)) return e;
      if (sale->total() <= 0) return kErrZeroSubtotal;
      sale->phase = Sale::Phase::kTotalled;
      if (!line.empty()) print(line);
      print("TOTAL R$ " + formatCents(sale->total()));
      return 0;
    }
    case 185: {
      if (!inSale) return kErrOutsideCoupon;
      if (sale->phase == Sale::Phase::kSelling) return kErrNotTotalled;
      if (sale->phase != Sale::Phase::kTotalled && sale->phase != Sale::Phase::kPaying) {
        return kErrNoChangeYet;
      }
      const auto reg = in.byte();
      if (!reg) return kErrDataSize;
      if (*reg < 60 || *reg > 79) return kErrNoPaymentRegister;
      const auto amount = parseAmount(in.text(), 2);
      if (!amount) return kErrBadDigit;
      if (*amount == 0) return kErrZeroValue;
      sale->paid += *amount;
      sale->phase = Sale::Phase::kPaying;
      add("PG" + std::to_string(*reg), *amount);
      const char letters[3] = {'p', static_cast<char>('a' + (*reg - 60)), 0};
      print(std::string("PAGAMENTO ") + letters + " " + formatCents(*amount));
      return 0;
    }
    case 188: {
      if (!inSale) return kErrOutsideCoupon;
      if (sale->phase == Sale::Phase::kSelling) return kErrNotTotalled;
      if (sale->phase == Sale::Phase::kTotalled) return 135;  // no amount received yet
      if (sale->phase != Sale::Phase::kPaying) return 136;    // change already done
      if (sale->paid < sale->total()) return kErrPaidLess;
      sale->phase = Sale::Phase::kPaid;
      if (sale->paid > sale->total()) print("TROCO " + formatCents(sale->paid - sale->total()));
      return 0;
    }
    case 189: {
      if (!inSale) return kErrOutsideCoupon;
      if (sale->phase != Sale::Phase::kPaid) return kErrNoChangeYet;
      const auto mark = in.byte();
      if (!mark || *mark != 'O') return kErrBadAscii;
      sale->phase = Sale::Phase::kFooter;
      return 0;
    }
    case 142: {
      if (!inCoupon) return kErrOutsideCoupon;
      if (sale->phase != Sale::Phase::kFooter) return kErrNotAllLines;
      endDocument(LastDoc::kFiscalCoupon);
      return 0;
    }
    case 154: {
      if (!inCoupon) return kErrOutsideCoupon;
      const std::int64_t total = sale->total();
      add("CANCEL", total);
      for (const Item& item : sale->items) {
        if (!item.cancelled) add(registerOfRate(item.reg), -item.net());
      }
      print("CUPOM CANCELADO -" + formatCents(total));
      endDocument(LastDoc::kOther);
      return 0;
    }
    case 8: {
      if (doc != Doc::kNone) return inCoupon ? kErrInsideCoupon : kErrInvalidCommand;
      if (lastDoc != LastDoc::kFiscalCoupon) {
        return options.cancelLastWithoutCoupon == CancelLastWithoutCoupon::kRefuse
                   ? kErrCancelCoupon
                   : 0;
      }
      add("COO", 1);
      add("CANCEL", lastCouponTotal);
      for (const Item& item : lastCouponItems) {
        if (!item.cancelled) add(registerOfRate(item.reg), -item.net());
      }
      print("CUPOM FISCAL CANCELADO -" + formatCents(lastCouponTotal));
      lastDoc = LastDoc::kOther;
      return 0;
    }
    default:
      return kErrInvalidCommand;
  }
}

std::uint8_t Simulator::Impl::executeNonFiscal(std::uint8_t command, Parser& in) {
  switch (command) {
    case 32: {
      const auto reg = in.byte();
      const auto plus = in.byte();
      const auto zero = in.byte();
      const std::string name = in.text();
      if (!reg || !plus || !zero) return kErrDataSize;
      if (*reg < 40 || *reg > 59) return kErrBadRegister;
      if (*plus != '+' || *zero != '0' || name.empty()) return kErrBadRegisterName;
      if (names.count(*reg) != 0) return kErrRegisterDefined;
      names[*reg] = name;
      return 0;
    }
    case 157: {
      if (doc != Doc::kNone) return doc == Doc::kCoupon ? kErrInsideCoupon : kErrInvalidCommand;
      const auto reg = in.byte();
      const std::string text = in.text();
      if (!reg) return kErrDataSize;
      if (const std::uint8_t e = refuseText(text)) return e;
      if (*reg == 0) {
        if (const std::uint8_t e = canSell()) return e;
        openDocument(Doc::kNonFiscal);
        add("GNF", 1);
        sale = Sale{};
        sale->fiscal = false;
        print("COMPROVANTE NAO FISCAL");
        if (!text.empty()) print(text);
        return 0;
      }
      if (*reg != 1 && *reg != 2) return kErrBadRegister;
      const LastDoc wanted = *reg == 1 ? LastDoc::kFiscalCoupon : LastDoc::kNonFiscalCoupon;
      if (lastDoc != wanted) return kErrBadLinkedReceipt;
      openDocument(Doc::kLinkedReceipt);
      print("COMPROVANTE NAO FISCAL VINCULADO");
      return 0;
    }
    case 159: {
      if (doc != Doc::kNonFiscal) return kErrOutsideCoupon;
      if (sale->phase != Sale::Phase::kSelling) return kErrTotalled;
      const auto reg = in.byte();
      const auto type = in.byte();
      if (!reg || !type) return kErrDataSize;
      const auto amount = parseAmount(in.text(), 2);
      const std::string text = in.text();
      if (*reg < 40 || *reg > 59 || names.count(*reg) == 0) return kErrBadNonFiscalRegister;
      if (*type != '0' && *type != 0) return kErrBadAscii;
      if (!amount) return kErrBadDigit;
      if (*amount == 0) return kErrZeroValue;
      if (const std::uint8_t e = refuseText(text)) return e;
      sale->amounts.emplace_back(*reg, *amount);
      add("NF" + std::to_string(*reg), *amount);
      add("OUTROS", *amount);
      print(names[*reg] + " " + formatCents(*amount));
      if (!text.empty()) print(text);
      return 0;
    }
    case 158: {
      if (doc == Doc::kLinkedReceipt) {
        endDocument(LastDoc::kOther);
        return 0;
      }
      if (doc != Doc::kNonFiscal) return kErrInvalidCommand;
      if (sale->phase != Sale::Phase::kFooter) return kErrNotAllLines;
      endDocument(LastDoc::kNonFiscalCoupon);
      return 0;
    }
    default:
      return kErrInvalidCommand;
  }
}

}  // namespace kx::testing::pos4000
