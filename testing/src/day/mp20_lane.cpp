// A short fiscal day on the Bematech MP-20: opening (its reading X), a
// coupon with two items, a card and a cash payment, the card's linked
// receipt, a cash supply, a reading X and the reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/day/mp20_lane.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Bematech MP-20";
// The state that lets the day begin: the third step fails on any other answer and names both
// states.
constexpr std::int32_t kTerminalFechado = 3;

// The driver receives pointers to the records declared below, so they live in the lane and not in
// steps(). The captured this requires the lane to outlive its steps.
class Mp20Lane final : public Lane {
 public:
  explicit Mp20Lane(const std::string& folder) : printer_(folder + "ecfmp20.d32") {
    // Fills the header before steps() is ever called, so the value is in place when the coupon is
    // closed.
    sale_.header().Vinculado = 1;
  }

  // Describes the day without starting it. The linked receipt is opened after the coupon closes
  // and is itself closed before the cash supply; DrvFISCAL_Fecha is last because the messages
  // before it need an open driver.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecfmp20.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM15)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x FEIJAO CARIOCA TIPO 1 8,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 19,00: 9,00 and 10,00",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_AbreNaoFiscal: the card's linked receipt",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }},
        {kStation, "DrvFISCAL_ImprimeTexto",
         [this] {
           // The text is a literal and so outlives the call; the sale, item and supply records are
           // passed by address in the same way.
           return printer_.send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE DE CARTAO"),
                                IMP_FIMLINHA);
         }},
        {kStation, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_Suprimento 50,00",
         [this] { return printer_.send(DrvFISCAL_Suprimento, param(&supply_)); }},
        {kStation, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           double coo = 0;
           Outcome why;
           // readRegister fills either coo or why. Returning why passes the driver's number and
           // error text on to the report.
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
  HostItem rice_{"ARROZ", "7891000100103", 2, 5.50, '1'};
  HostItem beans_{"FEIJAO CARIOCA TIPO 1", "7891000200209", 1, 8.00, '2'};
  // The card comes first with 9.00 and cash follows with 10.00, together the 19.00 of the items, 2
  // x 5.50 + 1 x 8.00. The step label repeats these amounts and has to be kept in line.
  HostSale sale_{19.00, 0, {{1, 0, "Cartao", 9.00}, {0, 0, "Dinheiro", 10.00}}, {"VOLTE SEMPRE"}};
  // Passed by address as a double; an integer member here would be misread by the driver.
  double supply_ = 50.00;
};

}  // namespace

// The only way to this class from outside, as it sits in an unnamed namespace. The caller owns the
// lane.
std::unique_ptr<Lane> makeMp20Lane(const std::string& folder) {
  return std::make_unique<Mp20Lane>(folder);
}

}  // namespace kx::testing::day
