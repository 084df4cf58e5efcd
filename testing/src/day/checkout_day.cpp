// The day's script: which operations, in which order, with which data. Each
// step is one operation of the front-end; an operation the front-end would
// report goes to the log in the same step.
#include "kx/testing/day/checkout_day.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/oplog/record_fields.h"
#include "kx/testing/day/counted_lines.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/day/lane.h"
#include "kx/testing/day/log_station.h"
#include "kx/testing/day/product_station.h"
#include "kx/testing/day/reader_station.h"
#include "kx/testing/day/scale_station.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

using kx::oplog::setRecordDouble;
using kx::oplog::setRecordInt;
using kx::oplog::setRecordText;

// Given to all three logs when they are started. The title of the first log step spells the number
// out, so change both together.
constexpr std::uint32_t kRegister = 1;
constexpr const char* kOperator = "1";

// One item of the coupon: what to look up, how many to sell.
struct Purchase {
  ProductIndex index;
  std::string key;  // empty: what the scanner read
  bool nearest;
  double quantity;  // 0: what the scale weighed
  const char* how;  // for the step's title
};

// The steps keep references to these entries, which is why the list is static and not returned by
// value. Order counts: cancelLastItem() takes back whatever was sold last, so the item meant for
// it stays at the end. An empty key needs the scan step before it, and a quantity of 0 the
// weighing step.
const std::vector<Purchase>& purchases() {
  static const std::vector<Purchase> list = {
      {ProductIndex::kCode, "101", false, 1, "by code"},
      {ProductIndex::kBarCode, "", false, 2, "by bar code, scanned"},
      {ProductIndex::kDescription, "OLEO", true, 1, "by description, nearest"},
      {ProductIndex::kCode, "500", false, 1, "by code"},
      {ProductIndex::kCode, "420", false, 0, "by code, weighed"},
      {ProductIndex::kCode, "310", false, 1, "by code"},  // sold, then cancelled
  };
  return list;
}

// Works on its own copy, so folder_ keeps its forward slashes for std::filesystem and for the
// paths of the modules.
std::string windowsForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A field filled to its full size has no terminating zero, so the length is capped at size; a
// shorter text ends at its first zero byte.
std::string text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

// Rounds to the nearest cent, halves away from zero: 7.126 gives 7.13. The result is still a
// binary double, so amounts are compared with a tolerance of half a cent and not with ==.
double cents(double value) { return std::round(value * 100) / 100; }

// Holds the stations and what one step leaves for later ones: the scale step fills weighed_ and
// the scan step scanned_, both used by sell(); opening the coupon sets couponNumber_, which
// logged() puts into records; sell() fills coupon_, which cancelLastItem() and closeCoupon() check
// against the printer. The steps capture this, so a Day must outlive them.
class Day {
 public:
  // File names are appended to folder directly, so it must end with a separator.
  explicit Day(const std::string& folder)
      : folder_(folder),
        log_(folder + "oplogstd.d32"),
        genLog_(folder + "oploggen.d32"),
        boLog_(folder + "oplogbo.d32"),
        products_(folder + "flatfiles.d32"),
        scale_(folder + "scalefz.d32"),
        reader_(folder + "laser.d32", "LeitoraDeBarras"),
        cheques_(folder + "cmc7.d32", "CMC7"),
        printer_(folder + "ecfpos4000.d32") {}

  std::vector<Step> steps();
  void showProducts(std::ostream& out) const;

 private:
  // The total is what the line costs after the discount, rounded to cents. The product is kept
  // because the record of a cancellation needs its code and tax situation again.
  struct Sold {
    REGPLU product;
    double total;
  };

  // Writes the record and notes it under the step; a refused record fails it.
  void logged(Outcome& outcome, const std::string& label, REGLOG record);
  Outcome startLog(LogStation& log, const std::string& subfolder);
  Outcome checkLog(LogStation& log, const std::string& subfolder, CountedLayout layout);
  Step printerStep(std::string title, std::uint32_t message, std::string label,
                   std::int32_t logType);
  Outcome sell(const Purchase& purchase);
  Outcome cancelLastItem();
  Outcome closeCoupon();
  Outcome linkedReceipt();
  Outcome reduction();
  double read(std::int32_t type, Outcome* why);

  std::string folder_;
  // Destroyed in reverse: the printer is closed first, the log last.
  LogStation log_;
  // The same operations in the generic and back-office layouts; they name
  // their day files as oplogstd does, so each has a folder of its own.
  LogStation genLog_;
  // Started by startLog() in logbo/ and closed by checkLog(), like genLog_ in loggen/.
  LogStation boLog_;
  ProductStation products_;
  ScaleStation scale_;
  ReaderStation reader_;
  ReaderStation cheques_;
  FiscalStation printer_;
  // How each product was looked up, and what came back. An entry is added once the lookup
  // succeeds, before the sale, so a product whose sale is refused is listed too.
  std::vector<std::pair<std::string, REGPLU>> found_;
  // The items in the order sold, less the cancelled one; its size right after a sale is that
  // item's number, counted from 1.
  std::vector<Sold> coupon_;
  // Empty until the coupon is opened. It is not reset when the coupon closes, so the linked
  // receipt, the reading X and the reduction Z are logged with it as well.
  std::string couponNumber_;
  // Stays 0 until the scale has delivered a weight, and sell() refuses a weighed item while it is
  // 0.
  double weighed_ = 0;  // kilograms
  std::string scanned_;
  std::string cheque_;  // the CMC-7 line of the cheque
};

// Does nothing when the operation has already failed, so callers may pass the printer's outcome on
// unchecked. The record is taken by value, and the additions made here do not reach the caller's.
// It goes to the generic log, then the back-office log, then oplogstd; the first refusal ends the
// round, so an earlier log may hold a record that a later one lacks.
void Day::logged(Outcome& outcome, const std::string& label, REGLOG record) {
  if (!outcome.ok) return;
  // Every record names the operator, and the coupon while one is open or
  // has just ended.
  setRecordText(record, 112, kOperator, 17);
  // The number comes from std::to_string, so std::stoi can read it back; on the empty string,
  // before the coupon is opened, it would throw.
  if (!couponNumber_.empty()) setRecordInt(record, 4, std::stoi(couponNumber_));
  for (LogStation* other : {&genLog_, &boLog_}) {
    REGLOG copy = record;
    const Outcome written = other->write(label, copy);
    if (!written.ok) {
      outcome.ok = false;
      outcome.answer += "; " + written.answer;
      return;
    }
  }
  const Outcome written = log_.write(label, record);
  if (!written.ok) {
    outcome.ok = false;
    outcome.answer += "; " + written.answer;
    return;
  }
  outcome.detail(written.answer + ": " + label);
}

// create_directories() returns false without an error when the folder is already there, as on a
// second run, so the error code is tested and not the result.
Outcome Day::startLog(LogStation& log, const std::string& subfolder) {
  std::error_code error;
  std::filesystem::create_directories(folder_ + subfolder, error);
  if (error) return Outcome::failed("cannot make " + folder_ + subfolder + ": " + error.message());
  return log.start(windowsForm(folder_ + subfolder), kRegister);
}

// Closes the log before its lines are checked. The test for an empty list protects front(), which
// is undefined on an empty vector; the file checked is the one named by the first record written.
Outcome Day::checkLog(LogStation& log, const std::string& subfolder, CountedLayout layout) {
  if (const Outcome closed = log.close(); !closed.ok) return closed;
  if (log.written().empty()) return Outcome::failed("no record written");
  return checkCountedLines(folder_ + subfolder + log.written().front().dayFile, layout);
}

// A failed read is reported through why alone, and the number returned then means nothing, so test
// why->ok before relying on it.
double Day::read(std::int32_t type, Outcome* why) {
  double value = 0;
  printer_.readRegister(type, &value, why);
  return value;
}

// A logType of 0 means that the operation leaves no record, as for opening and closing the port.
// Message, label and type are captured by value because the step runs long after this call has
// returned.
Step Day::printerStep(std::string title, std::uint32_t message, std::string label,
                      std::int32_t logType) {
  return {"printer", std::move(title), [this, message, label, logType] {
            Outcome outcome = printer_.send(message);
            if (logType != 0) logged(outcome, label, logRecord(logType));
            return outcome;
          }};
}

// Looks the product up, sells it on the printer and only then adds it to coupon_ and logs it, so a
// refused sale leaves neither an item nor a record behind.
Outcome Day::sell(const Purchase& purchase) {
  REGPLU product{};
  const std::string key = purchase.key.empty() ? scanned_ : purchase.key;
  if (key.empty()) return Outcome::failed("no code scanned");
  Outcome outcome = products_.find(purchase.index, key, purchase.nearest, &product);
  if (!outcome.ok) return outcome;
  found_.emplace_back(std::string(purchase.how) + " \"" + key + "\"", product);
  // An entry's quantity of 0 stands for the scale's weight; if that is 0 too, the sale stops
  // before the printer is involved.
  const double quantity = purchase.quantity != 0 ? purchase.quantity : weighed_;
  if (quantity == 0) return Outcome::failed("nothing weighed for \"" + key + "\"");

  // The product's discount percentage comes off every unit.
  const double discount = cents(product.PRECO * product.DESCONTO / 100);
  // The discount is rounded per unit, not per line. At a price of 3.99 with 10 percent off, 0.399
  // becomes 0.40, and ten units cost 10 x 3.59 = 35.90; rounding the whole line would give 35.91.
  HostItem item(text(product.DESCR, sizeof product.DESCR),
                text(product.CODIGO, sizeof product.CODIGO), quantity, product.PRECO,
                static_cast<char>(product.SITTRIB), discount);
  item.unit = text(product.UNIDADE, sizeof product.UNIDADE);
  item.ean = text(product.EAN, sizeof product.EAN);
  // Keep this after unit and ean are set and before item.record goes to the printer.
  item.bind();
  const Outcome sold = printer_.send(DrvFISCAL_VendeItem, param(&item.record));
  if (!sold.ok) {
    // A new outcome replaces the lookup's, so its details are carried over to keep them under the
    // step.
    Outcome failed = Outcome::failed("sale refused: " + sold.answer);
    failed.details = outcome.details;
    return failed;
  }
  // This is our own figure, not the printer's. cancelLastItem() and closeCoupon() compare it with
  // what the printer reports, so it has to follow the same price, discount and quantity that were
  // sent.
  const double total = cents(quantity * (product.PRECO - discount));
  coupon_.push_back({product, total});
  outcome.answer = "0; sold " + amountText(quantity) + " x " + amountText(product.PRECO) +
                   (discount != 0 ? " - " + amountText(discount) + " discount" : "") + " = " +
                   amountText(total);

  REGLOG record = logRecord(9);
  setRecordText(record, 61, item.code, 17);
  // Taken after the push_back, so the first item is number 1.
  setRecordInt(record, 144, static_cast<std::int32_t>(coupon_.size()));
  setRecordDouble(record, 220, total);
  setRecordText(record, 129, std::string(1, item.record.Aliquota), 2);
  setRecordDouble(record, 228, quantity);
  setRecordDouble(record, 236, product.PRECO);
  setRecordDouble(record, 204, cents(discount * quantity));
  logged(outcome, "item " + std::to_string(coupon_.size()) + " " + item.name, record);
  return outcome;
}

// The printer cancels first and writes the amount it took back into the variable passed to it.
// Only when that amount matches the last entry of coupon_ is the entry removed and the
// cancellation logged.
Outcome Day::cancelLastItem() {
  if (coupon_.empty()) return Outcome::failed("no item to cancel");
  // Starts at -1 so that an amount the printer left unwritten shows up as a mismatch with the
  // item's total.
  double cancelled = -1;
  Outcome outcome = printer_.send(DrvFISCAL_CancelaItem, param(&cancelled));
  if (!outcome.ok) return outcome;
  const Sold last = coupon_.back();
  outcome.answer = "0; the printer took back " + amountText(cancelled);
  if (std::fabs(cancelled - last.total) > 0.005) {
    return Outcome::failed("the printer took back " + amountText(cancelled) + ", the item was " +
                           amountText(last.total));
  }
  REGLOG record = logRecord(26);
  setRecordText(record, 61, text(last.product.CODIGO, sizeof last.product.CODIGO), 17);
  // The entry is still in coupon_ here, so the size is the cancelled item's number. The label
  // below is made after pop_back() and adds 1 to reach the same number: with six items, 6 here and
  // 5 + 1 there.
  setRecordInt(record, 144, static_cast<std::int32_t>(coupon_.size()));
  setRecordDouble(record, 220, last.total);
  setRecordText(record, 129, std::string(1, static_cast<char>(last.product.SITTRIB)), 2);
  coupon_.pop_back();
  logged(outcome, "item " + std::to_string(coupon_.size() + 1) + " cancelled", record);
  return outcome;
}

// Compares the printer's running total with the sum of coupon_ before anything is paid, so a
// difference in any item's price, discount or quantity stops the step while the coupon is still
// open.
Outcome Day::closeCoupon() {
  double expected = 0;
  for (const Sold& sold : coupon_) expected += sold.total;
  expected = cents(expected);
  Outcome outcome;
  const double total = read(TIPOREG_TOTALDOC, &outcome);
  if (!outcome.ok) return Outcome::failed("reading the coupon's total: " + outcome.answer);
  if (std::fabs(total - expected) > 0.005) {
    return Outcome::failed("the printer's total is " + amountText(total) + ", the items make " +
                           amountText(expected));
  }
  // The change below one real comes off the subtotal; the rest is paid in
  // cash and by card.
  const double discount = cents(total - std::floor(total));
  // With a total of 58.37 the discount is 0.37, leaving 58.00 to pay: 40.00 in cash and 18.00 by
  // card.
  const double toPay = cents(total - discount);
  // Fixed, while the card takes the remainder. The items left in the coupon must therefore make at
  // least 41.00, or the card's share would be zero or negative; keep this in mind when changing
  // purchases().
  const double cash = 40.00;
  const double card = cents(toPay - cash);
  // The codes 1 and 4 and the two amounts are repeated in payments below for the log; both places
  // have to change together.
  const HostSale sale(toPay, discount, {{1, 0, "DINHEIRO", cash}, {4, 0, "CARTAO", card}},
                      {"OBRIGADO PELA PREFERENCIA"});
  outcome = printer_.send(DrvFISCAL_FechaCupom, param(sale.record()));
  if (!outcome.ok) return outcome;
  outcome.answer = "0; total " + amountText(total) + " - " + amountText(discount) + " = " +
                   amountText(toPay) + ", paid " + amountText(cash) + " in cash and " +
                   amountText(card) + " by card";

  // Written even when the total had no cents and the discount is 0.
  REGLOG discountRecord = logRecord(14);
  setRecordDouble(discountRecord, 220, discount);
  logged(outcome, "discount on the subtotal", discountRecord);
  const std::pair<std::int32_t, double> payments[] = {{1, cash}, {4, card}};
  for (const auto& [modality, amount] : payments) {
    REGLOG payment = logRecord(18);
    setRecordInt(payment, 136, modality);
    setRecordDouble(payment, 220, amount);
    setRecordText(payment, 61, couponNumber_, 17);
    logged(outcome, modality == 1 ? "payment in cash" : "payment by card", payment);
  }
  REGLOG closing = logRecord(2);
  setRecordText(closing, 61, couponNumber_, 17);
  setRecordDouble(closing, 204, toPay);
  logged(outcome, "coupon " + couponNumber_ + " closed", closing);
  // Only the items are dropped; couponNumber_ is still needed by the linked receipt and by later
  // records.
  coupon_.clear();
  return outcome;
}

// Follows closeCoupon() and prints the number of the coupon just paid. A refusal to open or to
// print a line ends the step at once, without a record.
Outcome Day::linkedReceipt() {
  Outcome outcome = printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO);
  if (!outcome.ok) return outcome;
  const std::string lines[] = {"COMPROVANTE DE PAGAMENTO COM CARTAO",
                               "CUPOM FISCAL " + couponNumber_, "ASSINATURA:"};
  for (const std::string& printed : lines) {
    outcome = printer_.send(DrvFISCAL_ImprimeTexto, param(printed.c_str()), IMP_FIMLINHA);
    if (!outcome.ok) return outcome;
  }
  // The result is not tested here because logged() skips the record when closing failed, and the
  // failure is then returned as it is.
  outcome = printer_.send(DrvFISCAL_FechaNaoFiscal);
  REGLOG record = logRecord(15);
  setRecordText(record, 61, "CARTAO", 17);
  logged(outcome, "linked receipt of coupon " + couponNumber_, record);
  return outcome;
}

// Both registers are read after the reduction, so the answer and the record show the printer's
// figures as they stand once it is done. The count comes as a double and is rounded to a whole
// number.
Outcome Day::reduction() {
  Outcome outcome = printer_.send(DrvFISCAL_ReducaoZ, 0);
  if (!outcome.ok) return outcome;
  Outcome why;
  const double grandTotal = read(TIPOREG_GT, &why);
  if (!why.ok) return Outcome::failed("reading the grand total: " + why.answer);
  const double reductions = read(TIPOREG_CRZ, &why);
  if (!why.ok) return Outcome::failed("reading the reduction count: " + why.answer);
  outcome.answer = "0; grand total " + amountText(grandTotal) + ", reduction number " +
                   std::to_string(std::lround(reductions));
  REGLOG record = logRecord(4);
  setRecordDouble(record, 548, grandTotal);
  setRecordInt(record, 184, static_cast<std::int32_t>(std::lround(reductions)));
  logged(outcome, "reduction Z", record);
  return outcome;
}

// Builds the list without running anything. The logs come first because logged() writes to all
// three; the scale and the scanner come before the coupon because sell() needs their results. The
// day file is read back only after its log has been closed.
std::vector<Step> Day::steps() {
  std::vector<Step> steps = {
      {"log", "open the log of register 1",
       [this] { return log_.start(windowsForm(folder_), kRegister); }},
      {"log", "open oploggen.d32's log in loggen", [this] { return startLog(genLog_, "loggen/"); }},
      {"log", "open oplogbo.d32's log in logbo", [this] { return startLog(boLog_, "logbo/"); }},
      {"products", "open the product table",
       [this] { return products_.start(windowsForm(folder_ + "dados/")); }},
      {"printer", "load ecfpos4000.d32", [this] { return printer_.start(); }},
      printerStep("abre (open the port)", DrvFISCAL_Abre, "", 0),
      {"printer", "estado", [this] { return printer_.state(TERMINAL_FECHADO); }},
      {"printer", "abrecaixa (open the day)",
       [this] {
         Outcome outcome = printer_.send(DrvFISCAL_AbreCaixa, 0);
         if (!outcome.ok) return outcome;
         Outcome why;
         // Goes into the same field of the record as the grand total in reduction(), so the log
         // shows the figure at both ends of the day. No coupon number is added, as none is known
         // yet.
         const double grandTotal = read(TIPOREG_GT, &why);
         if (!why.ok) return Outcome::failed("reading the grand total: " + why.answer);
         outcome.answer = "0; grand total " + amountText(grandTotal);
         REGLOG record = logRecord(1);
         setRecordDouble(record, 548, grandTotal);
         logged(outcome, "day opened", record);
         return outcome;
       }},
      {"printer", "estado", [this] { return printer_.state(TERMINAL_ABERTO); }},
      {"scale", "load scalefz.d32, open and enable it", [this] { return scale_.start(); }},
      {"scale", "weigh until the load settles", [this] { return scale_.weigh(&weighed_); }},
      {"scale", "disable and close it", [this] { return scale_.stop(); }},
      {"reader", "load laser.d32, open and enable it", [this] { return reader_.start(); }},
      {"reader", "scan a bar code", [this] { return reader_.read(&scanned_); }},
      {"reader", "disable and close it", [this] { return reader_.stop(); }},
      {"reader", "load cmc7.d32, open and enable it", [this] { return cheques_.start(); }},
      {"reader", "read a cheque's CMC-7 line", [this] { return cheques_.read(&cheque_); }},
      {"reader", "disable and close it", [this] { return cheques_.stop(); }},
      {"printer", "abre cupom",
       [this] {
         Outcome outcome = printer_.send(DrvFISCAL_AbreCupom);
         if (!outcome.ok) return outcome;
         Outcome why;
         // The register is a double; rounding it first gives "1234" and not "1234.000000", which
         // would also end up on the linked receipt.
         couponNumber_ = std::to_string(std::lround(read(TIPOREG_COO, &why)));
         if (!why.ok) return Outcome::failed("reading the coupon number: " + why.answer);
         outcome.answer = "0; coupon " + couponNumber_;
         REGLOG record = logRecord(3);
         setRecordText(record, 61, couponNumber_, 17);
         logged(outcome, "coupon " + couponNumber_ + " opened", record);
         return outcome;
       }},
  };
  // One step per purchase. For the scanned item the title shows no key, since the code is not
  // known until the reader's step has run.
  for (const Purchase& purchase : purchases()) {
    steps.push_back({"products",
                     "find " + std::string(purchase.how) +
                         (purchase.key.empty() ? "" : " \"" + purchase.key + "\"") + " and sell it",
                     [this, &purchase] { return sell(purchase); }});
  }
  // Has to come straight after the purchases, so that the last of them is the one taken back and
  // closeCoupon() sums the rest.
  steps.push_back({"printer", "cancel the last item", [this] { return cancelLastItem(); }});
  steps.push_back({"printer", "close the coupon", [this] { return closeCoupon(); }});
  steps.push_back({"printer", "the card's linked receipt", [this] { return linkedReceipt(); }});
  steps.push_back(printerStep("leiturax (reading X)", DrvFISCAL_LeituraX, "reading X", 25));
  steps.push_back({"printer", "reducaoz (reduction Z)", [this] { return reduction(); }});
  steps.push_back({"printer", "estado", [this] { return printer_.state(TERMINAL_FECHADO); }});
  steps.push_back(printerStep("fecha (close the port)", DrvFISCAL_Fecha, "", 0));
  steps.push_back({"log", "check the day file", [this] { return log_.validate(); }});
  steps.push_back({"log", "close the log", [this] { return log_.close(); }});
  steps.push_back({"log", "read the day file back, decoded",
                   [this] { return readBack(folder_, log_.written()); }});
  steps.push_back({"log", "close oploggen.d32's log and check its lines",
                   [this] { return checkLog(genLog_, "loggen/", CountedLayout::kGeneric); }});
  steps.push_back({"log", "close oplogbo.d32's log and check its lines",
                   [this] { return checkLog(boLog_, "logbo/", CountedLayout::kBackOffice); }});
  return steps;
}

// Lists lookups, not sales: the cancelled item appears here as well.
void Day::showProducts(std::ostream& out) const {
  out << "\nProducts found through flatfiles.d32 (" << folder_ << "dados/):\n";
  if (found_.empty()) out << "  none\n";
  for (const auto& [how, product] : found_) {
    out << "  " << how << ": " << describeProduct(product) << "\n";
  }
}

}  // namespace

// The lanes' opening steps run first, then the whole checkout day, then the lanes' remaining
// steps. The Day is declared before the list of steps and so is destroyed after it, which keeps
// the pointers in the steps valid.
int runCheckoutDay(const std::string& folder, std::ostream& out, Lanes withLanes) {
  out << "A day at the checkout in " << folder << "\n\n";
  // The lanes outlive the steps, which refer to them.
  std::vector<std::unique_ptr<Lane>> lanes;
  // For another choice the list stays empty, and both loops over the lanes add nothing.
  if (withLanes == Lanes::kAll) lanes = makeLanes(folder);
  auto day = std::make_unique<Day>(folder);
  std::vector<Step> steps;
  for (const auto& lane : lanes) {
    for (Step& step : lane->opening()) steps.push_back(std::move(step));
  }
  for (Step& step : day->steps()) steps.push_back(std::move(step));
  for (const auto& lane : lanes) {
    for (Step& step : lane->steps()) steps.push_back(std::move(step));
  }
  const int result = runSteps(steps, out);
  // Printed whatever the result was, so a run that failed still shows what had been found.
  day->showProducts(out);
  out.flush();
  return result;
}

}  // namespace kx::testing::day
