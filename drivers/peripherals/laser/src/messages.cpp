#include "kx/kxaux/comm.h"
#include "laser.h"

namespace kx::laser {
namespace {

constexpr std::uint32_t kByteTimeoutMs = 50;
// A reader that streams without pause would keep a poll going for ever: a
// poll takes at most this many bytes, the rest waits for the next call
// (about half a second at 9600 baud).
constexpr std::size_t kPollBound = 512;

}  // namespace

void Laser::readSettings() {
  settings_.commString = section_.text("PortaDeComunicacao", kDefaultCommString);
  // Only 1 asks for digits alone: any other number keeps every byte.
  settings_.soNumero = section_.number("SoNumero", 1) == 1;
  settings_.charCr = static_cast<std::uint8_t>(section_.number("CharCR", 13) & 0xFF);
}

void Laser::writeSettings() {
  section_.writeText("PortaDeComunicacao", settings_.commString);
  section_.writeNumber("SoNumero", settings_.soNumero ? 1 : 0);
  section_.writeNumber("CharCR", settings_.charCr);
}

std::int32_t Laser::onRemove(std::uint32_t) {
  section_.erase();
  return 1;
}

std::int32_t Laser::Consulta(std::int32_t* out) {
  if (out != nullptr) *out = 0;
  return 0;
}

void Laser::poll() {
  std::int32_t c = KXAUX_GetCommChar(port());
  for (std::size_t read = 0; c >= 0;) {
    take(static_cast<std::uint8_t>(c));
    if (++read >= kPollBound) return;
    c = KXAUX_GetCommCharWait(port(), kByteTimeoutMs);
  }
}

void Laser::take(std::uint8_t byte) {
  if (byte == 0) return;
  if (byte == settings_.charCr) {
    if (!code_.empty()) keep(code_);
    dropPartial();
    return;
  }
  if (code_.size() >= kEntryWidth) return;
  if (settings_.soNumero && (byte < '0' || byte > '9')) return;
  code_.push_back(static_cast<char>(byte));
}

}  // namespace kx::laser

KX_MODULE_ENTRY(kx::laser::Laser)
