// A short fiscal day on the Quattro Easy APF: opening (its reading X), a
// coupon with an item whose name takes two lines, paid by card and in cash,
// the card's linked receipt, the drawer, a reading X and the reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/easyapf_lane.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Quattro Easy APF";

// Holds the printer, the two items and the sale as members, because the steps pass pointers to
// their records and run after steps() has returned.
class EasyApfLane final : public Lane {
 public:
  explicit EasyApfLane(const std::string& folder) : printer_(folder + "ecfeasyapf.d32") {
    // Set in the constructor, well before the FechaCupom step sends the sale record. The card's
    // linked receipt is opened right after that coupon.
    sale_.header().Vinculado = 1;
  }

  // The order is the fiscal day itself. The state is checked as closed before the opening, open
  // after the reading X and closed again after the reduction Z. The linked receipt follows the
  // closed coupon, and it is closed before the drawer and the reading.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecfeasyapf.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM16)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(TERMINAL_FECHADO); }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ TIPO 1 PACOTE GRANDE 5K 5,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x FEIJAO 8,50 less 0,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 18,00: 8,00 by card, 10,00 in cash",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_AbreNaoFiscal: the card's linked receipt",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }},
        {kStation, "DrvFISCAL_ImprimeTexto",
         [this] {
           // The text goes as a pointer to a literal, which outlives the call, and IMP_FIMLINHA
           // travels as the second parameter.
           return printer_.send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE CARTAO"), IMP_FIMLINHA);
         }},
        {kStation, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_Gaveta: open", [this] { return printer_.drawerOpen(); }},
        {kStation, "DrvFISCAL_LeituraX", [this] { return printer_.send(DrvFISCAL_LeituraX, 0); }},
        {kStation, "DrvFISCAL_Estado: the day is open",
         [this] { return printer_.state(TERMINAL_ABERTO); }},
        {kStation, "DrvFISCAL_LeRegistrador: grand total 18,00",
         [this] {
           double gt = 0;
           Outcome why;
           // On failure readRegister leaves the reason in why, which becomes the step's outcome.
           // gt is used only after a successful read.
           if (!printer_.readRegister(TIPOREG_GT, &gt, &why)) return why;
           // Adding 0.5 before the cut rounds to the nearest cent, so a total read as 17.999999
           // still gives 1800 rather than 1799.
           const long cents = static_cast<long>(gt * 100 + 0.5);
           // Expects exactly this one sale, so the printer's grand total must have been zero when
           // the day began.
           return cents == 1800 ? Outcome::passed("18,00")
                                : Outcome::failed(std::to_string(cents) + " cents, expected 1800");
         }},
        {kStation, "DrvFISCAL_ReducaoZ", [this] { return printer_.send(DrvFISCAL_ReducaoZ, 0); }},
        {kStation, "DrvFISCAL_Estado: the day is closed again",
         [this] { return printer_.state(TERMINAL_FECHADO); }},
        {kStation, "DrvFISCAL_Fecha", [this] { return printer_.send(DrvFISCAL_Fecha); }},
    };
  }

 private:
  FiscalStation printer_;
  // Two units at 5.00 make 10.00. The 29-character name is the one meant to take two lines on the
  // coupon.
  HostItem rice_{"ARROZ TIPO 1 PACOTE GRANDE 5K", "7891000100103", 2, 5.00, '1'};
  // The last value is the discount: 8.50 less 0.50 leaves 8.00.
  HostItem beans_{"FEIJAO", "7891000200209", 1, 8.50, '2', 0.50};
  // The total must equal both the items, 10.00 plus 8.00, and the payments, 8.00 by card plus
  // 10.00 in cash. Change an item and these figures, the step titles and the 1800 cents above must
  // follow.
  HostSale sale_{18.00, 0, {{2, 0, "Cartao", 8.00}, {0, 0, "Dinheiro", 10.00}}, {"VOLTE SEMPRE"}};
};

}  // namespace

std::unique_ptr<Lane> makeEasyApfLane(const std::string& folder) {
  return std::make_unique<EasyApfLane>(folder);
}

}  // namespace kx::testing::day
