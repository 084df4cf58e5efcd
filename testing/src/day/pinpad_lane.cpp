// A card read and a PIN capture on the PIN pad, as the front-end asks for
// them in a card payment.
#include <string>

#include "kx/peripherals/pinpad.h"
#include "kx/testing/day/pinpad_lane.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {
namespace {

// The steps share state through the lane: readCard() fills tracks_ and capturePin() sends it on,
// so the listed order has to be kept. Each step captures this, so the lane must outlive the vector
// that steps() returns.
class PinpadLane final : public Lane {
 public:
  explicit PinpadLane(const std::string& folder) : host_(folder + "securepad.d32") {}
  ~PinpadLane() override {
    // A run that stops at a failed step never reaches close(); finish() is then done here. After
    // close() the flag is false and nothing is done twice.
    if (started_) host_.finish();
  }

  std::vector<Step> steps() override {
    return {
        {"PIN pad", "open securepad over sitpin32.dll", [this] { return open(); }},
        {"PIN pad", "show a message", [this] { return message(); }},
        {"PIN pad", "read the card", [this] { return readCard(); }},
        {"PIN pad", "capture the PIN", [this] { return capturePin(); }},
        {"PIN pad", "close", [this] { return close(); }},
    };
  }

 private:
  static std::string answer(std::int32_t value) { return std::to_string(value); }
  Outcome failedWith(const char* call, std::int32_t value) {
    char text[128] = {};
    // The buffer is zeroed and the module is told one byte less than its size, so the text stays
    // terminated even when all 127 characters are filled.
    host_.send(DrvPINPAD_TextoErro, param(text), sizeof text - 1);
    return Outcome::failed(std::string(call) + " answered " + answer(value) + " (" + text + ")");
  }

  Outcome open() {
    if (!host_.loaded()) return Outcome::failed(host_.error());
    if (!host_.start("PinPad")) return Outcome::failed("DM_LOAD/DM_OPEN PinPad refused");
    // Set before DrvPINPAD_Abre is sent, so that a refused open still leads to finish() in the
    // destructor.
    started_ = true;
    if (const std::int32_t r = host_.send(DrvPINPAD_Abre); r != 0) {
      return failedWith("DrvPINPAD_Abre", r);
    }
    return Outcome::passed("abre 0");
  }
  Outcome message() {
    if (const std::int32_t r = host_.send(DrvPINPAD_Mensagem, param("PASSE O CARTAO")); r != 0) {
      return failedWith("DrvPINPAD_Mensagem", r);
    }
    return Outcome::passed("mensagem 0");
  }
  Outcome readCard() {
    // The message goes out twice: first with 0 and its answer dropped, then with the buffer, and
    // that second answer decides the step.
    host_.send(DrvPINPAD_Trilhas, 0);
    char tracks[300] = {};
    if (const std::int32_t r = host_.send(DrvPINPAD_Trilhas, param(tracks)); r != 0) {
      return failedWith("DrvPINPAD_Trilhas", r);
    }
    tracks_ = tracks;
    // Track 2 has '=' between the card number and the data after it, so an answer without one
    // cannot hold a usable track 2.
    if (tracks_.find('=') == std::string::npos) return Outcome::failed("no track 2 in the answer");
    // The card's data stays off the screen: only how much came.
    return Outcome::passed("trilhas 0, " + std::to_string(tracks_.size()) + " bytes");
  }
  Outcome capturePin() {
    // The capture takes two sends of the same message. This one carries the track data, the prompt
    // and the key with no output buffer; the second carries only Saida, where the block is to be
    // written.
    PINPAD_SENHA request{};
    request.Texto = tracks_.c_str();
    request.Mensagem = "SENHA:";
    request.Chave = "0100112233445566778899";
    if (const std::int32_t r = host_.send(DrvPINPAD_Senha, param(&request)); r != 0) {
      return failedWith("DrvPINPAD_Senha (request)", r);
    }
    char block[128] = {};
    PINPAD_SENHA capture{};
    capture.Saida = block;
    if (const std::int32_t r = host_.send(DrvPINPAD_Senha, param(&capture)); r != 0) {
      return failedWith("DrvPINPAD_Senha (capture)", r);
    }
    // An answer of 0 is not enough to pass: the module must also have set Tamanho, which starts at
    // zero.
    if (capture.Tamanho <= 0) return Outcome::failed("the capture came back empty");
    return Outcome::passed("senha 0, a PIN block of " + std::to_string(capture.Tamanho) +
                           " characters");
  }
  Outcome close() {
    // Fecha needs the module still running, so it goes before finish().
    host_.send(DrvPINPAD_Fecha);
    host_.finish();
    started_ = false;
    return Outcome::passed("fecha, DM_CLOSE, DM_FREE");
  }

  ModuleHost host_;
  bool started_ = false;
  std::string tracks_;
};

}  // namespace

std::unique_ptr<Lane> makePinpadLane(const std::string& folder) {
  return std::make_unique<PinpadLane>(folder);
}

}  // namespace kx::testing::day
