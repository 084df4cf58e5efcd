// kxhost's fiscal mode: a fiscal driver module opened as the front-end opens
// it and sent a few everyday messages, one line of output per step with the
// answer and, when it is not 0, the driver's error text. A technician tries a
// driver this way against a printer, or against the simulator on a pty.
//
// Steps: abre, abrecaixa, estado, leiturax, cupom (one item of 1,00 paid in
// cash), reducaoz, fecha.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace kx::testing {

class ModuleHost;

// The steps named in the usage text, for the tool's help.
const char* fiscalStepNames();

// Runs the steps on an open module (class "ImpressoraDeCupom"), stopping at
// the first that fails. 0 when every step answered 0 (estado answers a
// state, never fails); 1 when one failed; 2 for an unknown step (nothing is
// sent then).
int runFiscalSteps(ModuleHost& host, const std::vector<std::string>& steps, std::ostream& out);

// Loads the module at `modulePath`, opens it, runs the steps and closes it.
int runFiscalModule(const std::string& modulePath, const std::vector<std::string>& steps,
                    std::ostream& out);

}  // namespace kx::testing
