// A short fiscal day on the Sweda IFS-7000: opening (its reading X), a
// coupon paid by card with its linked receipt, the drawer, a receipt of
// payment and the reduction Z.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/day/ifs7000_lane.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Sweda IFS-7000";
// Compared with the driver's answer in the third step, before anything is opened on the printer.
constexpr std::int32_t kTerminalFechado = 3;

// Owns each record whose address a step passes to the driver, among them the raw bytes of the
// receipt of payment. The actions capture this, so the lane may not move or go away while steps
// remain to be run.
class Ifs7000Lane final : public Lane {
 public:
  explicit Ifs7000Lane(const std::string& folder) : printer_(folder + "ecfifs7000.d32") {
    // Set once here, so the header already has it when the coupon is closed with this sale.
    sale_.header().Vinculado = 1;
    const double amount = 25.00;
    // Copying the bytes puts the double at offsets 0 to 7 without requiring the byte array to be
    // aligned for a double.
    std::memcpy(receipt_, &amount, sizeof amount);
    // The 11 characters fill offsets 60 to 70. No terminator is copied, but the array was zeroed
    // before this body runs, so byte 71 ends the text. A longer text needs a new count and must
    // end before offset 101.
    std::memcpy(receipt_ + 60, "PARCELA 2/3", 11);
  }

  // Two sequences follow each other: the coupon with its card receipt, then the receipt of
  // payment, which is opened, given its amount and closed. The drawer is queried between them,
  // when neither is open.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecfifs7000.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM11)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x FEIJAO 8,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 19,00 by card",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_AbreNaoFiscal: the card receipt",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }},
        {kStation, "DrvFISCAL_ImprimeTexto",
         [this] {
           return printer_.send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE CARTAO"), IMP_FIMLINHA);
         }},
        {kStation, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_Gaveta: open", [this] { return printer_.drawerOpen(); }},
        {kStation, "DrvFISCAL_AbreRecebimento",
         [this] { return printer_.send(DrvFISCAL_AbreRecebimento); }},
        {kStation, "DrvFISCAL_ValorRecebimento 25,00",
         [this] { return printer_.send(DrvFISCAL_ValorRecebimento, param(receipt_)); }},
        {kStation, "DrvFISCAL_FechaRecebimento",
         [this] {
           // Closes with its own sale record, since sale_ belongs to the coupon that was closed
           // earlier.
           return printer_.send(DrvFISCAL_FechaRecebimento, param(receiptSale_.record()));
         }},
        {kStation, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           double coo = 0;
           Outcome why;
           // If the read fails, why already holds the answer to report; otherwise the whole part
           // of the number is shown.
           if (!printer_.readRegister(2, &coo, &why)) return why;
           return Outcome::passed(std::to_string(static_cast<long>(coo)));
         }},
        {kStation, "DrvFISCAL_ReducaoZ", [this] { return printer_.send(DrvFISCAL_ReducaoZ); }},
        {kStation, "DrvFISCAL_Fecha", [this] { return printer_.send(DrvFISCAL_Fecha); }},
    };
  }

 private:
  FiscalStation printer_;
  HostItem rice_{"ARROZ", "7891000100103", 2, 5.50, '1'};
  HostItem beans_{"FEIJAO", "7891000200209", 1, 8.00, 'F'};
  // The total matches the items, 2 x 5.50 + 8.00 = 19.00, and the single payment matches the
  // total.
  HostSale sale_{19.00, 0, {{2, 0, "Cartao", 19.00}}};
  // The initialiser clears all 101 bytes before the constructor writes the amount and the text, so
  // the gaps at offsets 8 to 59 and from 71 on stay zero.
  unsigned char receipt_[101] = {};
  // Must agree with the 25.00 that the constructor copies into receipt_; the amount is kept in
  // both places.
  HostSale receiptSale_{25.00, 0, {{0, 0, "Dinheiro", 25.00}}};
};

}  // namespace

std::unique_ptr<Lane> makeIfs7000Lane(const std::string& folder) {
  return std::make_unique<Ifs7000Lane>(folder);
}

}  // namespace kx::testing::day
