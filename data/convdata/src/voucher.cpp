/*
 * Turns a sale's voucher request into printable lines, writing one signature block per copy into
 * the caller's buffer. Every line is formatted in a bounded local text and then appended. The
 * buffer is emptied before the request is checked, so a request that yields no voucher leaves it
 * empty.
 */
#include "voucher.h"

#include <cstdarg>
#include <cstdio>

#include "kx/kxaux/numbers.h"

namespace kx::data {
namespace {

// Each line is made in a 128-byte text: a longer front-end text is cut there.
constexpr std::size_t kLineSize = 128;

// Passing null to %s is undefined, so a missing text prints as nothing.
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

void line(LineBuffer& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void line(LineBuffer& out, const char* format, ...) {
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out.append(text);
}

}  // namespace

void buildVoucher(const REGCOMPROVANTE& request, LineBuffer& out) {
  out.clear();
  // Vias of 5 gives two copies; 0 gives none and returns below.
  const int copies = request.Vias > 2 ? 2 : request.Vias;
  if (request.Tipo != 1 || copies <= 0) return;
  char amount[64];
  KXAUX_FormatDecimalDouble(amount, request.Valor, 2, 0);
  for (int copy = 0; copy < copies; ++copy) {
    line(out, "CONVENIO: %s - %s", orEmpty(request.Convenio), orEmpty(request.Empresa));
    line(out, "  Recebi os produtos constantes no");
    line(out, "  Cupom Nr.%06lu no Valor de R$ %s", static_cast<unsigned long>(request.Cupom),
         amount);
    line(out, "  e autorizo desconto em folha de pagto.");
    line(out, "  Matricula: %s", orEmpty(request.Matricula));
    line(out, "%s", "");
    line(out, "%s", "");
    line(out, "  _______________________________________");
    line(out, "  %s", orEmpty(request.Funcionario));
    line(out, "%s", "");
    line(out, "%s", "");
    line(out, "  _______________________________________");
    line(out, "     ASSINATURA E CARIMBO DO GERENTE");
    // With two copies the blank pair follows both, the last included; a single copy ends at its
    // signature caption.
    if (copies == 2) {
      line(out, "%s", "");
      line(out, "%s", "");
    }
  }
}

}  // namespace kx::data
