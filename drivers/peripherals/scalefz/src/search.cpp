/*
 * Finds a scale by trying each speed on the first eight ports, sending ENQ and judging the model
 * by the shape of the answer. The search runs in the caller's thread under a modeless dialog,
 * whose messages are handled between tries; Cancelar sets a flag that the loops test. The result
 * holds the line string that worked, and the port is closed again before returning.
 */
#include "search.h"

#include <cstdio>
#include <string_view>

#include "kx/kxaux/comm.h"
#include "kx/peripherals/port_dialog.h"
#include "scalefz.h"

namespace kx::scalefz {
namespace {

using namespace kx::platform;

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint32_t kStxWaitMs = 500;
constexpr std::uint32_t kByteWaitMs = 200;
constexpr std::size_t kMostBytes = 40;
constexpr std::int32_t kStatusLine = 401;

constexpr DialogControl kSearchControls[] = {
    {kStatusLine, ControlKind::kStatic, "", 10, 10, 160, 8, kCtlCenter},
    {kIdCancel, ControlKind::kDefaultButton, "Cancelar", 65, 26, 50, 14, kCtlTabStop},
};
const DialogTemplate kSearchTemplate = {4,  "Procurando Balança...", 180,
                                        46, kSearchControls,         std::size(kSearchControls)};

class SearchDialog final : public DialogHandler {
 public:
  explicit SearchDialog(module::Module& module) : module_(module) {}
  void onInit(DialogWindow&) override {}
  void onCommand(DialogWindow&, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel) cancelled = true;
  }
  void trace(const char* line) noexcept override { module_.trace(line); }

  bool cancelled = false;

 private:
  module::Module& module_;
};

// Compares the start of the text without regard to case; longer text still matches, and `upper`
// must be in capitals.
bool sameLetters(std::string_view text, std::string_view upper) {
  if (text.size() < upper.size()) return false;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// The model an answer shows, or 0 when it is no Filizola frame.
std::uint32_t modelOf(const std::string& body) {
  // The body leaves out STX and ETX, so a BP-15 answer has 5 characters here but 6 in parseBp15.
  if (body.size() < 5) return 0;
  // Length is tested before the decimal point, since a long CS line answer may hold a point too
  // and would pass for MF-30.
  if (body.size() >= 11) return kCsLine;
  if (body.size() == 7 || body.find('.') != std::string::npos) return kMf30;
  // Six letters are needed: the five of a BP-15 "IIIII" fall through to kBp15.
  if (sameLetters(body, "IIIIII")) return kMf30;
  return kBp15;
}

// One try on an open port: ENQ, then STX within 500 ms and the body up to ETX.
std::uint32_t tryPort(std::int32_t port) {
  // Bytes left over on the line must go before the ENQ, or one could be taken for its answer.
  KXAUX_FlushComm(port, 0);
  KXAUX_FlushComm(port, 1);
  if (KXAUX_SendCommChar(port, kEnq) == 0) return 0;
  // The first byte decides: anything but STX, or silence, fails this try.
  if (KXAUX_GetCommCharWait(port, kStxWaitMs) != kStx) return 0;
  std::string body;
  while (body.size() < kMostBytes) {
    const std::int32_t c = KXAUX_GetCommCharWait(port, kByteWaitMs);
    if (c < 0) return 0;
    if (c == kEtx) return modelOf(body);
    body.push_back(static_cast<char>(c));
  }
  // Forty bytes without an ETX are no frame, so a device that keeps sending cannot hold the search
  // here.
  return 0;
}

}  // namespace

SearchResult searchScale(const std::string& commString, WindowHandle owner,
                         module::Module& module) {
  SearchDialog handler(module);
  ModelessDialog dialog(kSearchTemplate, handler, owner);
  SearchResult result;
  std::int32_t port = -1;
  for (std::int32_t index = 0; index < 8 && !result.found && !handler.cancelled; ++index) {
    for (std::uint32_t baud : peripherals::kAllBauds) {
      // The port is closed before each try because it is opened again at another speed.
      KXAUX_CloseComm(&port);
      const std::string tried = peripherals::withPortAndBaud(commString, index, baud);
      if (DialogWindow* w = dialog.window()) {
        char line[120];
        std::snprintf(line, sizeof line, "Procurando: %s", tried.c_str());
        w->setText(kStatusLine, line);
      }
      // A click on Cancelar is handled here, so it takes effect between tries, after the waits of
      // the current one.
      dialog.pump();
      if (handler.cancelled) break;
      port = KXAUX_OpenComm(-1, tried.c_str(), nullptr, 512, 512);
      if (port < 0) break;  // no such port, or in use: the next one
      // Zero means no usable answer, and the loop goes on to the next speed.
      if (const std::uint32_t model = tryPort(port)) {
        result = {true, tried, model};
        break;
      }
    }
  }
  // Found or not, the port is released so that the driver can open it afterwards.
  KXAUX_CloseComm(&port);
  return result;
}

}  // namespace kx::scalefz
