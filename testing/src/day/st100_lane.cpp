// A short fiscal day on the Sweda ST100: opening (its reading X), a coupon
// with a discount and two payments, a receipt of payment, a management
// report and the reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/day/st100_lane.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Sweda ST100";
constexpr std::int32_t kTerminalFechado = 3;

// The steps hand the printer module addresses of this object's members, such as the item records
// and received_. The lane must therefore stay alive, and in place, until the last step has run.
class St100Lane final : public Lane {
 public:
  explicit St100Lane(const std::string& folder) : printer_(folder + "ecfst100.d32") {}

  // Coupon, receipt and management report are each opened and closed before the next begins. The
  // reduction Z comes after all of them because it ends the fiscal day, and Fecha comes last
  // because the steps before it need the open printer.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecfst100.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM12)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x FEIJAO 8,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 18,50 (0,50 off) in cash and by card",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_AbreRecebimento",
         [this] { return printer_.send(DrvFISCAL_AbreRecebimento); }},
        {kStation, "DrvFISCAL_ValorRecebimento 30,00",
         [this] { return printer_.send(DrvFISCAL_ValorRecebimento, param(&received_)); }},
        {kStation, "DrvFISCAL_FechaRecebimento",
         [this] { return printer_.send(DrvFISCAL_FechaRecebimento, param(receipt_.record())); }},
        {kStation, "DrvFISCAL_AbreNaoFiscal: management report",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL); }},
        {kStation, "DrvFISCAL_ImprimeTexto",
         [this] {
           return printer_.send(DrvFISCAL_ImprimeTexto, param("FECHAMENTO DO CAIXA"), IMP_FIMLINHA);
         }},
        {kStation, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           // The register arrives as a double. The cast to long below makes the step show "123"
           // where std::to_string of the double would give "123.000000".
           double coo = 0;
           Outcome why;
           // On failure readRegister() leaves the reason in why, and that becomes the step's own
           // outcome.
           if (!printer_.readRegister(2, &coo, &why)) return why;
           return Outcome::passed(std::to_string(static_cast<long>(coo)));
         }},
        {kStation, "DrvFISCAL_ReducaoZ", [this] { return printer_.send(DrvFISCAL_ReducaoZ); }},
        {kStation, "DrvFISCAL_Fecha", [this] { return printer_.send(DrvFISCAL_Fecha); }},
    };
  }

 private:
  // One station serves all the steps, so what one step does to the printer's state is what the
  // next one finds.
  FiscalStation printer_;
  // Sold as 2 x 5,50, which puts 11,00 on the coupon. The step's title repeats these figures as
  // plain text and has to be changed with them.
  HostItem rice_{"ARROZ", "7891000100103", 2, 5.50, 'F'};
  HostItem beans_{"FEIJAO", "7891000200209", 1, 8.00, 'F'};
  // The figures must agree with the items: 11,00 + 8,00 = 19,00, less 0,50 is 18,50, and the
  // payments 10,00 + 8,50 add up to the same 18,50.
  HostSale sale_{18.50, 0.50, {{0, 0, "Dinheiro", 10.00}, {1, 0, "Cartao", 8.50}}};
  // A member rather than a literal in the step, because the message carries its address.
  double received_ = 30.00;
  // Closes the receipt with the same 30,00 that received_ announced, paid by a single cash entry
  // and without a discount.
  HostSale receipt_{30.00, 0, {{0, 0, "Dinheiro", 30.00}}};
};

}  // namespace

// The class is local to this source, so this is the way for other code to get the lane. The folder
// must end in a separator, as the module's name is appended directly.
std::unique_ptr<Lane> makeSt100Lane(const std::string& folder) {
  return std::make_unique<St100Lane>(folder);
}

}  // namespace kx::testing::day
