// A short fiscal day on the Epson FB printer: the day's opening (it defines
// the cash method), a coupon with two items, a discount and two payments,
// its linked receipt, a reading X and the reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/day/tmfb_lane.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Epson TM-T88 FB";
constexpr std::int32_t kTerminalFechado = 3;

// The steps capture this and pass addresses of the item records, so the lane must stay alive until
// the last of them has run.
class TmFbLane final : public Lane {
 public:
  explicit TmFbLane(const std::string& folder) : printer_(folder + "ecftmfb.d32") {}

  // The linked receipt follows the closed coupon directly, as it belongs to that coupon's card
  // payment. The reading X leaves the day open and can come before the reduction Z, which ends it;
  // Fecha is last because the others need the open printer.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecftmfb.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM13)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x SABAO EM PO 8,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&soap_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 19,00 less 1,00: 8,00 in cash, 10,00 by card",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_AbreNaoFiscal: the linked receipt",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }},
        {kStation, "DrvFISCAL_ImprimeTexto",
         [this] {
           // The text is a literal and so lives longer than the call that gets its address.
           return printer_.send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE"), IMP_FIMLINHA);
         }},
        {kStation, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           // Receives the register as a double; the cast to long below drops the decimals, so 57.0
           // is shown as "57".
           double coo = 0;
           Outcome why;
           // The reason for a refused reading is in why, which is returned as it stands, so the
           // run stops with that message.
           if (!printer_.readRegister(TIPOREG_COO, &coo, &why)) return why;
           return Outcome::passed(std::to_string(static_cast<long>(coo)));
         }},
        {kStation, "DrvFISCAL_LeituraX", [this] { return printer_.send(DrvFISCAL_LeituraX); }},
        {kStation, "DrvFISCAL_ReducaoZ", [this] { return printer_.send(DrvFISCAL_ReducaoZ); }},
        {kStation, "DrvFISCAL_Fecha", [this] { return printer_.send(DrvFISCAL_Fecha); }},
    };
  }

 private:
  // Shared by all the steps: a coupon opened through it in one step is the one that the next steps
  // sell on and close.
  FiscalStation printer_;
  // Two at 5,50 make 11,00. The last value differs between the two items, so the coupon carries
  // both an 'F' and an 'N'.
  HostItem rice_{"ARROZ", "7891000100103", 2, 5.50, 'F'};
  HostItem soap_{"SABAO EM PO", "7891000300305", 1, 8.00, 'N'};
  // The first figure is the total after the discount: 11,00 + 8,00 = 19,00, less 1,00 is 18,00,
  // which the payments 8,00 + 10,00 must match. A change to an item's price or quantity has to be
  // carried over here and into the step titles.
  HostSale sale_{18.00, 1.00, {{0, 0, "Dinheiro", 8.00}, {2, 0, "Cartao", 10.00}}};
};

}  // namespace

// Hands the lane out as a plain Lane, since its class cannot be named outside this source. The
// caller owns it and gives a folder that ends in a separator.
std::unique_ptr<Lane> makeTmFbLane(const std::string& folder) {
  return std::make_unique<TmFbLane>(folder);
}

}  // namespace kx::testing::day
