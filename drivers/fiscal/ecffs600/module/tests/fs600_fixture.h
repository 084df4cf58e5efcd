// ecffs600.d32 in a checkout folder, loaded by the module host as the
// front-end loads it, its printer the Daruma simulator (FS-600 protocol) on a fake COM1,
// everything on the virtual clock.
#pragma once
#include <algorithm>
#include <cstring>

#include "kx/testing/daruma_fs600.h"
#include "kx/testing/fiscal_driver_test.h"

namespace fs600drv {

namespace sim = kx::testing::daruma;

using kx::testing::HostItem;
using kx::testing::HostPayment;
using kx::testing::HostSale;
using kx::testing::param;

class Fs600Test : public kx::testing::FiscalDriverTest<sim::Fs600Simulator, sim::Options> {
 protected:
  explicit Fs600Test(sim::Options options = {})
      : FiscalDriverTest("ecffs600.d32", std::move(options)) {}

  std::string setupIni() const override {
    return "[Daruma FS-600]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n";
  }
  // Data of the requests of `letter` `number` that reached the printer.
  std::vector<std::string> requestsOf(char letter, int number) const {
    std::vector<std::string> out;
    for (const auto& r : simulator.requests()) {
      if (r.letter == letter && r.number == number) out.push_back(r.data);
    }
    return out;
  }
  std::int32_t namePayment(std::int32_t modality, const char* name) {
    FISCAL_NOMEPAGAMENTO n{};
    n.Modalidade = modality;
    // A longer name is cut to the field, as the front-end's record holds it.
    const std::size_t length = std::min(std::strlen(name), sizeof n.Nome - 1);
    std::memcpy(n.Nome, name, length);
    return send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&n));
  }
};

}  // namespace fs600drv
