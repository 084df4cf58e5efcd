#include "kx/testing/fiscal_steps.h"

#include <functional>
#include <map>

#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/module_host.h"

namespace kx::testing {
namespace {

constexpr const char* kClassKey = "ImpressoraDeCupom";

std::string errorText(ModuleHost& host) {
  char text[512] = {};
  host.send(DrvFISCAL_TextoErro, param(text), sizeof text - 1);
  return text;
}

// One message of a step: its answer, with the error text when it failed.
bool report(ModuleHost& host, const std::string& what, std::int32_t answer, std::ostream& out) {
  out << what << ": " << answer;
  if (answer != 0) {
    const std::string text = errorText(host);
    if (!text.empty()) out << " (" << text << ")";
  }
  out << "\n";
  return answer == 0;
}

bool coupon(ModuleHost& host, std::ostream& out) {
  if (!report(host, "cupom: abre", host.send(DrvFISCAL_AbreCupom), out)) return false;
  const HostItem item("ITEM DE TESTE", "1", 1, 1.00, '1');
  if (!report(host, "cupom: item", host.send(DrvFISCAL_VendeItem, param(&item.record)), out)) {
    return false;
  }
  // One cash payment.
  const HostSale sale(1.00, 0, {{1, 0, "DINHEIRO", 1.00}});
  return report(host, "cupom: fecha", host.send(DrvFISCAL_FechaCupom, param(sale.record())), out);
}

using Step = std::function<bool(ModuleHost&, std::ostream&)>;

Step message(const char* name, std::uint32_t number, DRVPARAM p1 = 0) {
  return [name, number, p1](ModuleHost& host, std::ostream& out) {
    return report(host, name, host.send(number, p1), out);
  };
}

const std::map<std::string, Step>& steps() {
  static const std::map<std::string, Step> table = {
      {"abre", message("abre", DrvFISCAL_Abre)},
      {"abrecaixa", message("abrecaixa", DrvFISCAL_AbreCaixa)},
      {"estado",
       [](ModuleHost& host, std::ostream& out) {
         out << "estado: " << host.send(DrvFISCAL_Estado) << "\n";
         return true;
       }},
      {"leiturax", message("leiturax", DrvFISCAL_LeituraX)},
      {"cupom", coupon},
      {"reducaoz", message("reducaoz", DrvFISCAL_ReducaoZ)},
      {"fecha", message("fecha", DrvFISCAL_Fecha)},
  };
  return table;
}

}  // namespace

const char* fiscalStepNames() { return "abre abrecaixa estado leiturax cupom reducaoz fecha"; }

int runFiscalSteps(ModuleHost& host, const std::vector<std::string>& names, std::ostream& out) {
  for (const std::string& name : names) {
    if (steps().count(name) == 0) {
      out << "unknown step: " << name << " (steps: " << fiscalStepNames() << ")\n";
      return 2;
    }
  }
  for (const std::string& name : names) {
    if (!steps().at(name)(host, out)) return 1;
  }
  return 0;
}

int runFiscalModule(const std::string& modulePath, const std::vector<std::string>& names,
                    std::ostream& out) {
  ModuleHost host(modulePath);
  if (!host.loaded()) {
    out << host.error() << "\n";
    return 1;
  }
  if (!host.start(kClassKey)) {
    out << "DM_LOAD/DM_OPEN " << kClassKey << " refused\n";
    return 1;
  }
  const int result = runFiscalSteps(host, names, out);
  host.finish();
  return result;
}

}  // namespace kx::testing
