// A stand-in for the outside e-Pharma program (or the VidaLink process
// behind a checkout's exchange folders): it takes the request file
// (deleting it) and writes the answer file, following a script of answers
// and faults. It works through the platform layer, so share modes apply as
// they would between two programs. serve() is one look at the folder: tests
// call it from the module host's idle action (on the virtual clock); the
// epharmafake program calls it in a loop on the real clock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kx/platform/file.h"

namespace kx::testing {

struct PbmScriptAnswer {
  enum class Fault {
    kNone,
    kSilence,         // the request is taken and never answered
    kLate,            // answered `lateMs` after it was taken
    kWrongSequence,   // the answer carries another sequence number
    kShortFirstLine,  // a first line under 8 characters
    kFirstLine48,     // a first line of exactly 48 characters
    kTwoParts,        // written in two parts, the file held open between them
    kTwoPartsClosed,  // written in two parts, the file closed between them
  };
  bool ok = true;
  std::string message = "TRANSACAO APROVADA";
  std::string number = "1234567";
  std::string authorization = "000000987654";
  std::vector<std::string> items;  // lines after the first (authorizations)
  std::string coupon;              // closings: '@' between its lines
  std::string closingTail = "TEXTO14CHARSXX12345678";
  Fault fault = Fault::kNone;
  std::uint32_t lateMs = 0;
};

// An item line of an authorization answer: EAN, quantity, values 1 to 3 in
// cents, the 8-character text.
std::string ePharmaItem(const std::string& ean, int quantity, long value1, long value2, long value3,
                        const std::string& text);

// A VidaLink item line: EAN, quantity and six values in cents.
std::string vidaLinkItem(const std::string& ean, int quantity, const long (&values)[6]);

class EPharmaFake {
 public:
  enum class Service { kEPharma, kVidaLink };
  // Paths in the platform's Windows form.
  EPharmaFake(std::string requestFile, std::string answerFile, Service service = Service::kEPharma);
  ~EPharmaFake();
  EPharmaFake(const EPharmaFake&) = delete;
  EPharmaFake& operator=(const EPharmaFake&) = delete;

  // The answers to the next requests, in order; past the script every
  // request gets a plain OK.
  void script(std::vector<PbmScriptAnswer> answers);
  // One look: finishes a half-written answer, writes a late one that is
  // due, or takes a request and answers it. True when it did anything.
  bool serve();

  // The requests taken, as they were read.
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  void answer(const std::string& request);
  bool write(const std::string& bytes);

  Service service_;
  std::string requestFile_;
  std::string answerFile_;
  std::deque<PbmScriptAnswer> script_;
  std::vector<std::string> requests_;
  kx::platform::FileHandle half_ = kx::platform::kInvalidFile;
  std::string rest_;
  bool appendRest_ = false;
  std::string late_;
  std::uint32_t lateDue_ = 0;
  bool lateWaiting_ = false;
};

}  // namespace kx::testing

namespace kx::testing {
// The VidaLink process of checkout `checkout` under `folder` (Windows form,
// with its backslash): pdv-NN\envio\x.txt to pdv-NN\resposta\x.txt.
inline std::unique_ptr<EPharmaFake> makeVidaLinkFake(const std::string& folder, int checkout) {
  char pdv[16];
  std::snprintf(pdv, sizeof pdv, "pdv-%02d\\", checkout);
  return std::make_unique<EPharmaFake>(folder + pdv + "envio\\x.txt",
                                       folder + pdv + "resposta\\x.txt",
                                       EPharmaFake::Service::kVidaLink);
}
}  // namespace kx::testing
