/*
 * Keeps the books of one sale against the items a service authorized. A derived client fills the
 * items and the coupon from its answers; the front-end then queries, includes and removes by EAN,
 * and reads the coupon line by line. Each include or remove moves the item's own count, the sale's
 * count and the total together. Prices and amounts come from the derived client's overrides, and
 * failures are kept in the last answer for errorText.
 */
#include "pbm_client.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exchange_files.h"
#include "kx/kxaux/logs.h"
#include "kx/kxaux/numbers.h"
#include "kx/platform/file.h"

namespace kx::data {
namespace {

// As numbers, "0789" and "789" match. A 13-digit EAN is below 2^53, so a double holds it exactly
// and find can compare with ==.
double eanNumber(const char* text) { return KXAUX_AjustaDecimais(std::atof(text)); }

// `out` must have room for kLineRoom bytes: up to 127 characters and the NUL.
void copyLine(char* out, const std::string& line) {
  const std::size_t n = std::min(line.size(), PbmClient::kLineRoom - 1);
  std::memcpy(out, line.data(), n);
  out[n] = '\0';
}

}  // namespace

void PbmClient::traceLine(const char* format, ...) const {
  if (!trace_) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KXAUX_PrintTrace(tag_, text);
}

// Cuts the message to 40 characters. Sequence and function stay those of the last answer taken,
// and errorText logs them beside this message.
void PbmClient::fail(const char* message) {
  std::snprintf(answer_.message, sizeof answer_.message, "%s", message);
  answer_.ok = false;
  traceLine("SimulaErro(%s)", message);
}

void PbmClient::clearItems() {
  items_.clear();
  sold_ = 0;
  total_ = 0;
}

// The line starts with 13 digits of EAN and 2 of quantity: "000000001234503" is EAN 12345, 3
// authorized. `width` must be at least 15 for both to be there. The pointer holds only until the
// next addItem, which may move the vector's items.
PbmItem* PbmClient::addItem(std::string line, std::size_t width) {
  if (items_.size() >= kMaxItems) return nullptr;
  if (line.size() < width) line.resize(width, '0');
  PbmItem item;
  item.ean = KXAUX_StrZeroParaDouble(line.substr(0, 13).c_str(), 13, 0);
  item.authorized = KXAUX_StrZeroParaLong(line.substr(13, 2).c_str(), 2);
  items_.push_back(item);
  return &items_.back();
}

void PbmClient::setCoupon(const std::string& text) {
  coupon_ = text.substr(0, kMaxCoupon);
  couponPosition_ = 0;
}

bool PbmClient::validRequest(const REQPBM& request) {
  // The values and the card go into fixed request lines: anything wider
  // or a control byte would break them.
  if (request.ValorA < 0 || request.ValorA > 9999) return false;
  if (request.ValorB < 0 || request.ValorB > 999999) return false;
  if (request.Cartao == nullptr) return false;
  // Looks at 13 characters at most, enough to tell a card of 12 from a longer one without running
  // on through an unended text.
  const std::size_t n = strnlen(request.Cartao, 13);
  if (n > 12) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(request.Cartao[i]) < 0x20) return false;
  }
  return true;
}

std::string PbmClient::cardField(const char* card) {
  // validRequest must have passed the card first: its limit of 12 characters is what makes this
  // buffer large enough.
  char padded[16] = {};
  KXAUX_ColocaZerosEsquerda(padded, card, 12);
  return padded;
}

PbmItem* PbmClient::find(const char* ean) {
  if (ean == nullptr) return nullptr;
  const double wanted = eanNumber(ean);
  // The first match wins, so if an answer repeats an EAN, the later entry is not reached.
  for (PbmItem& item : items_) {
    if (item.ean == wanted) return &item;
  }
  return nullptr;
}

std::int32_t PbmClient::queryItem(REQPBM& request) {
  PbmItem* item = find(request.EAN);
  if (item == nullptr) return -1;
  // With 5 authorized and 3 sold, 2 are offered. Nothing is reserved, and an unknown EAN and a
  // used-up one both answer -1.
  const int available = std::max(item->authorized - item->sold, 0);
  if (available == 0) return -1;
  request.Quantidade = available;
  request.Valor1 = priceOf(*item);
  request.Valor2 = priceOf(*item);
  return 0;
}

std::int32_t PbmClient::includeItem(REQPBM& request) {
  PbmItem* item = find(request.EAN);
  // An EAN outside the authorized items answers 0 and changes nothing, so 0 alone does not tell
  // that something was counted.
  if (item == nullptr) return 0;
  const int quantity = request.Quantidade;
  // A negative quantity would sell back what was never sold.
  if (quantity < 0) return -1;
  const int available = std::max(item->authorized - item->sold, 0);
  if (available < quantity) return -1;
  sold_ += quantity;
  item->sold += quantity;
  const double amount = amountOf(*item);
  // Two units at 3.50 add 7.00. The sum is adjusted at each step so that binary fractions do not
  // pile up.
  if (addsAmount(amount)) total_ = KXAUX_AjustaDecimais(total_ + amount * quantity);
  return 0;
}

std::int32_t PbmClient::removeItem(REQPBM& request) {
  PbmItem* item = find(request.EAN);
  if (item == nullptr) return 0;
  const int quantity = request.Quantidade;
  // Both checks come before any count moves, so a refused removal leaves the sale as it was.
  if (quantity < 0 || item->sold < quantity) return -1;
  sold_ -= quantity;
  item->sold -= quantity;
  const double amount = amountOf(*item);
  if (addsAmount(amount)) total_ = KXAUX_AjustaDecimais(total_ - amount * quantity);
  return 0;
}

// The name is joined directly to the folder, which must therefore end in its separator.
std::string PbmClient::copyPath() const { return host_.firstDataFolder() + copyName(); }

// The low word of `how` is 0 to start and anything else to go on; a high word of 1 at the start
// marks a reprint. Each call puts one line in Cartao, which needs kLineRoom bytes, and -11 means
// no line.
std::int32_t PbmClient::readCoupon(std::uint32_t how, REQPBM* out) {
  if (out == nullptr || out->Cartao == nullptr) return -11;
  char* line = out->Cartao;
  if ((how & 0xFFFF) == 0) {
    if ((how >> 16) == 1) {
      // A reprint asks that the coupon was read through once before; what
      // is printed again is the coupon this client holds.
      std::string saved;
      if (!readWhole(copyPath(), LineBuffer::kSize, &saved) || saved.empty()) return -11;
    }
    if (coupon_.empty()) return -11;
    couponPosition_ = 0;
    copy_.clear();
  } else if (couponPosition_ > coupon_.size()) {
    if (!writeReplacing(copyPath(), std::string(copy_.data(), copy_.length()))) {
      traceLine("Falha ao gravar %s", copyName());
    }
    return -11;
  }
  std::size_t end = coupon_.find('@', couponPosition_);
  if (end == std::string::npos) end = coupon_.size();
  const std::string text = coupon_.substr(couponPosition_, end - couponPosition_);
  // One past the '@', or past the end after the last line. "AB@CD" has size 5: the positions go 0,
  // 3, 6, and 6 > 5 makes the third call save the copy and answer -11.
  couponPosition_ = end + 1;
  copyLine(line, text);
  copy_.append(text.substr(0, kLineRoom - 1).c_str());
  return 0;
}

void PbmClient::errorText(char* out) {
  if (out == nullptr) return;
  if (!answer_.ok && answer_.message[0] != '\0') {
    std::snprintf(out, kLineRoom, "%s", answer_.message);
    char line[160];
    std::snprintf(line, sizeof line, "ERRO: Seq=%lu, Funcao = %d, Msg = %s",
                  static_cast<unsigned long>(answer_.sequence), answer_.function, answer_.message);
    writeErrorLine(line);
  } else {
    out[0] = '\0';
  }
}

}  // namespace kx::data
