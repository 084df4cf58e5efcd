// A short fiscal day on the Mecaf printer: opening (its reading X), a coupon
// with two items and two payments, its linked receipt, a reading X and the
// reduction Z.
#include <memory>
#include <string>
#include <vector>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/day/elgin_lane.h"
#include "kx/testing/day/fiscal_station.h"
#include "kx/testing/fiscal_records.h"

namespace kx::testing::day {
namespace {

constexpr const char* kStation = "Mecaf ECF300x";
// Position 3 in the table of terminalStateName is TERMINAL_FECHADO, so a printer in state 0 is
// reported as "0 (TERMINAL_ABERTO), expected TERMINAL_FECHADO".
constexpr std::int32_t kTerminalFechado = 3;

// Keeps the driver and the records the step actions point at. The actions capture this, so the
// lane must stay alive, at the same address, for as long as its steps may still be run.
class ElginLane final : public Lane {
 public:
  // The folder is joined to the file name as it stands, so it must end with a separator.
  explicit ElginLane(const std::string& folder) : printer_(folder + "ecfelginfs.d32") {}

  // Building the list sends nothing; a message goes out when a step's action is called. The steps
  // depend on their order: the coupon is closed before its linked receipt opens, and the register
  // is read while the driver is still open.
  std::vector<Step> steps() override {
    return {
        {kStation, "load ecfelginfs.d32", [this] { return printer_.start(); }},
        {kStation, "DrvFISCAL_Abre (COM9)", [this] { return printer_.send(DrvFISCAL_Abre); }},
        {kStation, "DrvFISCAL_Estado: the day is closed",
         [this] { return printer_.state(kTerminalFechado); }},
        {kStation, "DrvFISCAL_AbreCaixa", [this] { return printer_.send(DrvFISCAL_AbreCaixa); }},
        {kStation, "DrvFISCAL_AbreCupom", [this] { return printer_.send(DrvFISCAL_AbreCupom); }},
        {kStation, "DrvFISCAL_VendeItem 2 x ARROZ 5,50",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&rice_.record)); }},
        {kStation, "DrvFISCAL_VendeItem 1 x FEIJAO CARIOCA TIPO 1 8,00",
         [this] { return printer_.send(DrvFISCAL_VendeItem, param(&beans_.record)); }},
        {kStation, "DrvFISCAL_FechaCupom 19,00: 9,00 in cash, 10,00 by card",
         [this] { return printer_.send(DrvFISCAL_FechaCupom, param(sale_.record())); }},
        {kStation, "DrvFISCAL_AbreNaoFiscal: the card's linked receipt",
         [this] { return printer_.send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }},
        {kStation, "DrvFISCAL_ImprimeTexto",
         [this] {
           return printer_.send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE DE CARTAO"),
                                IMP_FIMLINHA);
         }},
        {kStation, "DrvFISCAL_FechaNaoFiscal",
         [this] { return printer_.send(DrvFISCAL_FechaNaoFiscal); }},
        {kStation, "DrvFISCAL_LeRegistrador: document number",
         [this] {
           double coo = 0;
           Outcome why;
           // On failure readRegister has already put the driver's answer in why. On success 123.0
           // is shown as "123", as the cast drops the fraction.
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
  // The amounts agree: 2 x 5.50 + 1 x 8.00 = 19.00 for the items and 9.00 + 10.00 = 19.00 for the
  // payments. A new price or quantity also changes this total, a payment and the step labels.
  HostSale sale_{19.00, 0, {{0, 0, "Dinheiro", 9.00}, {3, 0, "Cartao", 10.00}}};
};

}  // namespace

std::unique_ptr<Lane> makeElginLane(const std::string& folder) {
  return std::make_unique<ElginLane>(folder);
}

}  // namespace kx::testing::day
