// A short fiscal day on a Bematech printer (MP-25/50 or MP-20): opening (its
// reading X), a coupon with two items, a card and a cash payment, the card's
// linked receipt, a cash supply, a reading X and the reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/day/mp20_lane.h"
#include "kx/testing/day/mp2550_lane.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

// Passed to printer_.state() after DrvFISCAL_Abre and before DrvFISCAL_AbreCaixa.
constexpr std::int32_t kTerminalFechado = 3;

// What tells the two printers' lanes apart.
struct Printer {
  // Kept by the lane as a bare pointer, so it has to outlive the lane, as string literals do;
  // module and com are copied into strings.
  const char* station;
  const char* module;
  // Used in the title of the DrvFISCAL_Abre step and nowhere else; changing it does not change
  // what that step sends.
  const char* com;
  std::int32_t cardPayment;  // the card's payment register
};

// The steps run after steps() has returned and hold this, through which they pass pointers to the
// item, sale and supply members. The lane must therefore stay alive until the last step has run.
class BematechLane final : public Lane {
 public:
  // The module name is appended to folder as it is, so folder must end with a separator. The
  // amounts are fixed and have to agree: 2 x 5,50 plus 1 x 8,00 makes the 19,00 of the sale, and
  // 9,00 by card plus 10,00 in cash pays it.
  BematechLane(const std::string& folder, const Printer& printer)
      : station_(printer.station),
        module_(printer.module),
        com_(printer.com),
        printer_(folder + printer.module),
        sale_{19.00,
              0,
              {{printer.cardPayment, 0, "Cartao", 9.00}, {0, 0, "Dinheiro", 10.00}},
              {"VOLTE SEMPRE"}} {
    sale_.header().Vinculado = 1;
  }

  // Only builds the list; nothing is sent before a step's function is called. All steps share
  // printer_, so their order matters: items go between opening and closing the coupon, and the
  // linked receipt follows the coupon it belongs to.
  std::vector<Step> steps() override {
    return {
        {station_, "load " + module_, [this] { return printer_.start(); }},
        {station_, "DrvFISCAL_Abre (" + com_ + ")",
         [this] { return printer_.send(DrvFISCAL_Abre); }},
        {station_, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        {station_, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {station_, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {station_, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {station_, "DrvFISCAL_VendeItem 1 x FEIJAO CARIOCA TIPO 1 8,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {station_, "DrvFISCAL_FechaCupom 19,00: 9,00 and 10,00",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {station_, "DrvFISCAL_AbreNaoFiscal: the card's linked receipt",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }},
        {station_, "DrvFISCAL_ImprimeTexto",
         [this] {
           return printer_.send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE DE CARTAO"),
                                IMP_FIMLINHA);
         }},
        {station_, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {station_, "DrvFISCAL_Suprimento 50,00",
         [this] { return printer_.send(DrvFISCAL_Suprimento, param(&supply_)); }},
        {station_, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           // The register arrives as a double and is cut to a whole number for the answer: 123.0
           // gives "123", where std::to_string on the double would give "123.000000".
           double coo = 0;
           Outcome why;
           if (!printer_.readRegister(TIPOREG_COO, &coo, &why)) return why;
           return Outcome::passed(std::to_string(static_cast<long>(coo)));
         }},
        {station_, "DrvFISCAL_LeituraX", [this] { return printer_.send(DrvFISCAL_LeituraX); }},
        {station_, "DrvFISCAL_ReducaoZ", [this] { return printer_.send(DrvFISCAL_ReducaoZ); }},
        {station_, "DrvFISCAL_Fecha", [this] { return printer_.send(DrvFISCAL_Fecha); }},
    };
  }

 private:
  const char* const station_;
  std::string module_;
  std::string com_;
  FiscalStation printer_;
  HostItem rice_{"ARROZ", "7891000100103", 2, 5.50, '1'};
  HostItem beans_{"FEIJAO CARIOCA TIPO 1", "7891000200209", 1, 8.00, '2'};
  HostSale sale_;
  // A member and not a local of steps(), since the supply step passes its address when it runs.
  double supply_ = 50.00;
};

}  // namespace

std::unique_ptr<Lane> makeMp2550Lane(const std::string& folder) {
  return std::make_unique<BematechLane>(folder,
                                        Printer{"Bematech MP-25/50", "ecfmp2550.d32", "COM14", 3});
}

std::unique_ptr<Lane> makeMp20Lane(const std::string& folder) {
  return std::make_unique<BematechLane>(folder,
                                        Printer{"Bematech MP-20", "ecfmp20.d32", "COM15", 1});
}

}  // namespace kx::testing::day
