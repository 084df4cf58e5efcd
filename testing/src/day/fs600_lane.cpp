// A short fiscal day on the FS-600: opening (its reading X), cash supply,
// a coupon paid by card with its linked receipt, a withdrawal and the
// reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/day/fs600_lane.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Daruma FS-600";
// The value the state step expects; terminalStateName shows it as TERMINAL_FECHADO.
constexpr std::int32_t kTerminalFechado = 3;

// The records below are members because the step actions hand their addresses to the driver after
// steps() has returned. Moving or destroying the lane before the actions run would leave the
// captured this dangling.
class Fs600Lane final : public Lane {
 public:
  explicit Fs600Lane(const std::string& folder) : printer_(folder + "ecffs600.d32") {
    // Only the first amount is set; the braces on cashOut_ have already zeroed the rest of the
    // record before this body runs.
    cashOut_.Valores[0] = 40.00;
  }

  // Returns descriptions and actions without touching the printer. The payment name is defined
  // before the cash day opens, the supply comes before the withdrawal, and the document number is
  // read before the reduction and the closing of the driver.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecffs600.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM10)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        // It answers 1; the card payment below needs the name on the printer.
        {kStation, "DrvFISCAL_DefineOpcao: payment 1 is CARTAO",
         [this] {
           // send treats a nonzero answer as a failure, so its outcome is not used here and the
           // step reports the expected 1 itself.
           printer_.send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&card_));
           return Outcome::passed("1");
         }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_Suprimento 100,00",
         [this] { return printer_.send(DrvFISCAL_Suprimento, param(&supply_)); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x FEIJAO 8,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 19,00 by card",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_AbreNaoFiscal: the card receipt",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, 2); }},
        {kStation, "DrvFISCAL_ImprimeTexto",
         [this] {
           return printer_.send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE CARTAO"), IMP_FIMLINHA);
         }},
        {kStation, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_Sangria 40,00",
         [this] { return printer_.send(DrvFISCAL_Sangria, param(&cashOut_)); }},
        {kStation, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           double coo = 0;
           Outcome why;
           // A failed read returns the driver's answer through why, and coo is not shown. The
           // register arrives as a double, so it is cast to long to print "57" and not
           // "57.000000".
           if (!printer_.readRegister(2, &coo, &why)) return why;
           return Outcome::passed(std::to_string(static_cast<long>(coo)));
         }},
        {kStation, "DrvFISCAL_ReducaoZ", [this] { return printer_.send(DrvFISCAL_ReducaoZ); }},
        {kStation, "DrvFISCAL_Fecha", [this] { return printer_.send(DrvFISCAL_Fecha); }},
    };
  }

 private:
  FiscalStation printer_;
  // Number 1 here is the same number that the payment in sale_ carries, so the two must be changed
  // together.
  FISCAL_NOMEPAGAMENTO card_{1, 0, "CARTAO"};
  // The driver gets the address of this value, not the value itself, so it must remain a double in
  // a place that outlives the step.
  double supply_ = 100.00;
  FISCAL_SANGRIA cashOut_{};
  HostItem rice_{"ARROZ", "7891000100103", 2, 5.50, '0'};
  HostItem beans_{"FEIJAO", "7891000200209", 1, 8.00, '1'};
  // One payment covers the whole coupon: 2 x 5.50 = 11.00 for the rice and 8.00 for the beans make
  // 19.00.
  HostSale sale_{19.00, 0, {{1, 0, "Cartao", 19.00}}};
};

}  // namespace

// The class is local to this file, so makeLanes gets it through this function as a plain Lane.
std::unique_ptr<Lane> makeFs600Lane(const std::string& folder) {
  return std::make_unique<Fs600Lane>(folder);
}

}  // namespace kx::testing::day
