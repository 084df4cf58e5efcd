/*
 * Carries a sale through the VidaLink service as numbered requests and answers. Authorizing
 * activates the service first, then turns the answer's lines into items; the base class counts
 * what is sold of them, and closing sends those counts back and keeps the coupon. All three
 * requests pass through exchange, which sends, waits, matches the sequence number and records the
 * outcome. Closing relies on the authorization number and values left by the last authorization.
 */
#include "vidalink_client.h"

#include <cstdio>

#include "exchange_files.h"
#include "kx/kxaux/logs.h"
#include "kx/kxaux/numbers.h"

namespace kx::data {
namespace {

constexpr const char* kTag = "convdata";
constexpr const char* kLineEnd = "\r\n";
constexpr std::uint32_t kActivationTimeOut = 75000;
enum : int { kFnActivate = 11, kFnAuthorize = 12, kFnClose = 13 };

// A short line gives an empty or shortened field; substr alone would throw for a position past the
// end.
std::string field(const std::string& line, std::size_t position, std::size_t width) {
  if (position >= line.size()) return {};
  return line.substr(position, width);
}

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// "000000001234" gives "1234", and a field of nothing but zeros gives an empty text.
std::string dropLeadingZeros(const std::string& text) {
  const auto first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

VidaLinkClient::VidaLinkClient(const PbmHost& host, const ConvSettings& settings)
    : PbmClient(host, kTag, settings.vlGerarTrace),
      protocol_(settings.vlGerarTrace, host.pause),
      timeOut_(settings.vlTimeOut) {}

// Returns null when either folder cannot be set. For checkout 3 under "d:\servidor\vidalink\" the
// folders are "d:\servidor\vidalink\pdv-03\envio\" and "...\pdv-03\resposta\".
std::unique_ptr<VidaLinkClient> VidaLinkClient::make(const PbmHost& host,
                                                     const ConvSettings& settings,
                                                     std::int32_t checkoutNumber) {
  std::unique_ptr<VidaLinkClient> client(new VidaLinkClient(host, settings));
  char checkout[32];
  std::snprintf(checkout, sizeof checkout, "pdv-%02u\\", static_cast<unsigned>(checkoutNumber));
  std::string folder = settings.vlDirIO;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  folder += checkout;
  if (!client->protocol_.setSendFolder((folder + "envio\\").c_str(), nullptr) ||
      !client->protocol_.setReceiveFolder((folder + "resposta\\").c_str(), nullptr)) {
    return nullptr;
  }
  return client;
}

void VidaLinkClient::writeErrorLine(const char* line) { KXAUX_PrintErro(kTag, line); }

bool VidaLinkClient::exchange(int function, const std::string& text, std::uint32_t timeOut) {
  // Cleared first, so a failed exchange cannot leave an earlier answer's lines to be read as its
  // own.
  lines_.clear();
  if (!protocol_.startRequest()) {
    fail(protocol_.lastError().c_str());
    return false;
  }
  // Counts only requests that could be started. As sequence_ begins at 1, the first activation
  // goes out headed "000211": sequence 2, function 11.
  ++sequence_;
  char head[16];
  std::snprintf(head, sizeof head, "%04lu%02u", static_cast<unsigned long>(sequence_),
                static_cast<unsigned>(function));
  std::string bytes;
  if (!protocol_.send(head + text) || !protocol_.waitForAnswer(timeOut, false, &bytes)) {
    fail(protocol_.lastError().c_str());
    return false;
  }
  // The line limit is the coupon's, because a closing answer carries the whole coupon in its
  // second line.
  std::vector<std::string> lines = splitLines(bytes, kMaxCoupon, kMaxItems + 16);
  traceLine("Recebeu Resposta");
  for (const std::string& line : lines) traceLine("<%s>", line.c_str());
  const std::string first = lines.empty() ? std::string() : lines.front();
  // Sequence (4), function (2) and status (2) fill the first 8 characters; without them there is
  // nothing to match.
  if (first.size() < 8) {
    fail("Resposta Inválida");
    return false;
  }
  const auto sequence =
      static_cast<std::uint32_t>(KXAUX_StrZeroParaLong(field(first, 0, 4).c_str(), 4));
  // An answer to some other request is refused here, before it can touch answer_, the
  // authorization or the coupon.
  if (sequence != sequence_) {
    fail("Resposta Inválida");
    return false;
  }
  answer_ = PbmAnswer{};
  answer_.sequence = sequence;
  answer_.function = KXAUX_StrZeroParaLong(field(first, 4, 2).c_str(), 2);
  answer_.ok = field(first, 6, 2) == "OK";
  if (first.size() > 8) {
    std::snprintf(answer_.message, sizeof answer_.message, "%s",
                  trimRight(field(first, 8, 40)).c_str());
  }
  // Taken whether or not the status is OK, so a refusal also replaces the number from the
  // authorization before.
  if (function == kFnAuthorize) authorization_ = dropLeadingZeros(field(first, 48, 12));
  if (function == kFnClose) {
    closingAuthorization_ = dropLeadingZeros(field(first, 55, 12));
    setCoupon(lines.size() > 1 ? lines[1] : std::string());
  }
  lines_ = std::move(lines);
  return answer_.ok;
}

std::int32_t VidaLinkClient::activate() {
  if (exchange(kFnActivate, "", kActivationTimeOut)) return 1;
  // Overwrites the more exact message that exchange left; errorText then shows this one.
  fail("Módulo VidaLink Inativo");
  return 0;
}

std::int32_t VidaLinkClient::authorize(REQPBM& request) {
  if (!validRequest(request)) return -1;
  if (!exchange(kFnActivate, "", kActivationTimeOut)) {
    fail("Módulo VidaLink Inativo");
    return -1;
  }
  // Stands between the two exchanges: a failed activation keeps the previous items and counts, a
  // refused authorization leaves none.
  clearItems();
  if (!exchange(kFnAuthorize, cardField(request.Cartao) + kLineEnd, timeOut_)) return -1;
  valueA_ = request.ValorA;
  valueB_ = request.ValorB;
  traceLine("Leitura de Itens ON-LINE");
  for (std::size_t i = 1; i < lines_.size(); ++i) {
    std::string line = lines_[i];
    // Six values of 7 characters start at 15, the last at 50, so a full line has 57. addItem pads
    // its own copy; this one is padded for the fields read below.
    if (line.size() < 57) line.resize(57, '0');
    PbmItem* item = addItem(line, 57);
    // The item list is full at kMaxItems; the lines after that are left out.
    if (item == nullptr) break;
    for (std::size_t v = 0; v < 6; ++v) {
      item->values[v] = KXAUX_StrZeroParaDouble(field(line, 15 + 7 * v, 7).c_str(), 7, 2);
    }
  }
  lines_.clear();
  // Only an authorization that went through replaces the last sale's
  // coupon: a failed one leaves it to be printed.
  setCoupon("");
  return 0;
}

std::int32_t VidaLinkClient::close(REQPBM* out) {
  // With nothing sold no request is sent, and the last answer and its message stay as they were.
  if (sold_ <= 0) return -1;
  char head[32];
  // Values 12 and 3456 give "0012003456". The ranges checked by validRequest keep the two at 4 and
  // 6 digits.
  std::snprintf(head, sizeof head, "%04u%06lu", static_cast<unsigned>(valueA_),
                static_cast<unsigned long>(valueB_));
  char authorization[32] = {};
  KXAUX_ColocaZerosEsquerda(authorization, authorization_.c_str(), 12);
  std::string text = head + std::string(authorization) + kLineEnd;
  for (const PbmItem& item : items_) {
    // Items authorized but not sold are left out of the closing.
    if (item.sold <= 0) continue;
    char line[40];
    // EAN 12345 with 2 sold gives "000000001234502"; the format writes the double without a
    // decimal part.
    std::snprintf(line, sizeof line, "%013.0f%02d", item.ean, item.sold % 100);
    text += line;
    text += kLineEnd;
  }
  if (!exchange(kFnClose, text, timeOut_)) return -1;
  // Autorizacao needs kLineRoom bytes. Without it the closing still counts as done. The items and
  // totals also stay, until the next authorization clears them.
  if (out != nullptr && out->Autorizacao != nullptr) {
    std::snprintf(out->Autorizacao, kLineRoom, "%s", closingAuthorization_.c_str());
  }
  return 0;
}

// Lets go of the answer's lines only; items, totals and coupon remain.
void VidaLinkClient::drop() { lines_.clear(); }

}  // namespace kx::data
