/*
 * Loads and saves the settings, runs the port and answers weight requests. LePeso reads one frame,
 * whose parser updates the status and stable weight it then reports. In STX mode the requests form
 * a chain: enabling sends the first ENQ, and frames that leave the weight unsettled send the next.
 */
#include "kx/kxaux/comm.h"
#include "scale9094.h"

namespace kx::scale9094 {
namespace {

constexpr std::uint8_t kEnq = 0x05;

}  // namespace

void Scale9094::readSettings() {
  settings_.commString = section_.text("PortaDeComunicacao", kDefaultCommString);
  settings_.ignoraProtocolo = section_.number("IgnoraProtocolo", 0) == 1;
  settings_.usaStx = section_.number("UsaSTX", 0) == 1;
}

void Scale9094::writeSettings() {
  section_.writeText("PortaDeComunicacao", settings_.commString);
  section_.writeNumber("IgnoraProtocolo", settings_.ignoraProtocolo ? 1 : 0);
  section_.writeNumber("UsaSTX", settings_.usaStx ? 1 : 0);
}

Mode Scale9094::mode() const {
  // With both flags set, STX takes precedence.
  if (settings_.usaStx) return Mode::kStx;
  return settings_.ignoraProtocolo ? Mode::kDigits : Mode::kDefault;
}

std::int32_t Scale9094::Abre() {
  if (port().join()) return 0;
  trace("Fechou Comm");
  if (!port().openFresh(settings_.commString, 512, 128, *this)) return DRVRET_NAOPRONTO;
  port().purge();
  trace("Abriu Comm");
  return 0;
}

std::int32_t Scale9094::Fecha() {
  if (port().release()) trace("Fechou Comm");
  return 0;
}

void Scale9094::enabled() {
  status_ = PESO_ZERO;
  counter_ = 0;
  // The counter counts repeats, so a newly seen weight needs five equal readings in a row here,
  // and three with the STX threshold of 2.
  threshold_ = 4;
  if (settings_.usaStx) {
    threshold_ = 2;
    sendEnq("HABILITA Mandou ENQ");
  }
}

void Scale9094::sendEnq(const char* tracedAs) {
  // A closed port takes nothing: sending would only spin out its time-out.
  if (port().isOpen() && KXAUX_SendCommChar(port().handle(), kEnq) != 0) {
    trace(tracedAs);
  } else {
    trace(tracedAs[0] == 'H' ? "ERRO EM SENDCOMMCHAR ENQ" : "ERRO EM Mandou ENQ");
  }
}

std::int32_t Scale9094::LePeso(double* out) {
  readFrame();
  // While a new weight is being counted this is still the earlier stable one, so the caller must
  // read it together with the status.
  if (out != nullptr) *out = stable_;
  return status_;
}

std::int32_t Scale9094::Limpa() {
  current_ = 0;
  stable_ = 0;
  status_ = PESO_ZERO;
  counter_ = 0;
  port().purge();
  trace("exec_DrvBALANCA_Limpa()");
  return 0;
}

}  // namespace kx::scale9094

KX_MODULE_ENTRY(kx::scale9094::Scale9094)
