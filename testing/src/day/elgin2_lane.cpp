// A short fiscal day on the Logger II: the opening (reading X and the
// management report it leaves open), a coupon with two items and two
// payments, a reading X and the reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/elgin2_lane.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Urano Logger II";
// The state the printer must report before the day is opened.
constexpr std::int32_t kTerminalFechado = 3;

// Keeps the items and the sale beside the printer, so the record pointers sent by the steps stay
// valid for the whole run.
class Elgin2Lane final : public Lane {
 public:
  explicit Elgin2Lane(const std::string& folder) : printer_(folder + "ecfelgin2.d32") {}

  // The order follows the printer's state. Opening the day leaves a management report open, so
  // FechaNaoFiscal has to come before AbreCupom. The items precede the closing of the coupon, and
  // the reduction Z ends the day before the port is closed.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecfelgin2.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM7)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_FechaNaoFiscal: the opening report",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x FEIJAO 8,00 less 0,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 18,50: cash and card",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           // The register arrives as a double and is cut to a whole number for display. The step
           // passes with whatever number is read, since the count depends on the printer's earlier
           // documents, and a failed read returns the reason held in why.
           double coo = 0;
           Outcome why;
           if (!printer_.readRegister(TIPOREG_COO, &coo, &why)) return why;
           return Outcome::passed(std::to_string(static_cast<long>(coo)));
         }},
        {kStation, "DrvFISCAL_LeituraX", [this] { return printer_.send(DrvFISCAL_LeituraX); }},
        {kStation, "DrvFISCAL_ReducaoZ", [this] { return printer_.send(DrvFISCAL_ReducaoZ); }},
        {kStation, "DrvFISCAL_Fecha", [this] { return printer_.send(DrvFISCAL_Fecha); }},
    };
  }

 private:
  FiscalStation printer_;
  // Two units at 5.50 make 11.00.
  HostItem rice_{"ARROZ", "7891000100103", 2, 5.50, '1'};
  // 8.00 less the final 0.50 discount leaves 7.50.
  HostItem beans_{"FEIJAO", "7891000200209", 1, 8.00, '2', 0.50};
  // 11.00 plus 7.50 gives the 18.50 total, and the payments of 10.00 in cash and 8.50 by card add
  // up to the same. Keep the three in step when changing a price.
  HostSale sale_{18.50, 0, {{0, 0, "Dinheiro", 10.00}, {2, 0, "Cartao", 8.50}}};
};

}  // namespace

// The folder must end with a separator, because the constructor appends the module's file name
// directly.
std::unique_ptr<Lane> makeElgin2Lane(const std::string& folder) {
  return std::make_unique<Elgin2Lane>(folder);
}

}  // namespace kx::testing::day
