/*
 * Talks to the e-Pharma program through files: a numbered request is put at tx_ and the answer
 * with the same number is awaited at rx_. Every operation that needs the program goes through
 * exchange, which calls send and waitForAnswer and leaves its outcome in answer_, lines_, number_
 * and authorization_. A sale begins with authorize, which fills the item list and keeps the card
 * and values, and ends with close, which sends the items sold.
 */
#include "epharma_client.h"

#include <cstdio>
#include <cstring>

#include "kx/kxaux/logs.h"
#include "kx/kxaux/numbers.h"
#include "kx/platform/clock.h"
#include "kx/platform/errors.h"
#include "kx/platform/fs.h"

namespace kx::data {
namespace {

namespace kp = kx::platform;

constexpr const char* kTag = "convdata";
constexpr const char* kLineEnd = "\r\n";
constexpr std::uint32_t kPollMs = 500;
// The longest answer line kept: a coupon text.
constexpr std::size_t kMaxAnswerLine = PbmClient::kMaxCoupon;
// One line for each item, and 16 more for the header and other lines.
constexpr std::size_t kMaxAnswerLines = PbmClient::kMaxItems + 16;

enum : int { kFnClose = 3, kFnAuthorize = 4, kFnActivate = 97, kFnFunction1020 = 1020 };

// A position at or past the end gives an empty text, where substr alone would throw past the end;
// a field cut off by the end comes back shorter.
std::string field(const std::string& line, std::size_t position, std::size_t width) {
  if (position >= line.size()) return {};
  return line.substr(position, width);
}

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A text of zeros only becomes empty, so an all-zero authorization counts as none.
std::string dropLeadingZeros(const std::string& text) {
  const auto first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string() : text.substr(first);
}

double value72(const std::string& line, std::size_t position) {
  return KXAUX_StrZeroParaDouble(field(line, position, 7).c_str(), 7, 2);
}

// The target must hold kLineRoom bytes; longer text is cut and still terminated.
void copyOut(char* out, const std::string& text) {
  if (out == nullptr) return;
  std::snprintf(out, PbmClient::kLineRoom, "%s", text.c_str());
}

}  // namespace

EPharmaClient::EPharmaClient(const PbmHost& host, const ConvSettings& settings,
                             EPharmaProgram& program)
    : PbmClient(host, kTag, settings.epGerarTrace),
      tx_(settings.epArquivoTX),
      rx_(settings.epArquivoRX),
      command_(settings.epComandoAtivacao),
      timeOut_(settings.epTimeOut),
      localRequest_(kp::tempPath() + "ep.tmp"),
      program_(program) {}

void EPharmaClient::writeErrorLine(const char* line) { KXAUX_PrintTrace(kTag, line); }

bool EPharmaClient::exchange(int function, const std::string& text, std::uint32_t timeOut) {
  lines_.clear();
  // What an earlier exchange left behind is cleared before the new request exists, so an old
  // answer is not waiting when polling starts.
  watch_.reset();
  removeFile(rx_);
  removeFile(localRequest_);
  removeFile(tx_);

  // The number moves only with a request made: a failed one is not
  // counted, so the program sees no gap.
  char head[16];
  // Functions below 100 take two digits, others four: the first request is headed 000104 to
  // authorize and 00011020 for function 1020.
  std::snprintf(head, sizeof head, function < 100 ? "%04lu%02u" : "%04lu%04u",
                static_cast<unsigned long>(sequence_ + 1), static_cast<unsigned>(function));
  const std::string request = head + text;
  if (!writeWhole(localRequest_, request)) {
    fail("Erro de Comunicação");
    return false;
  }
  // Raised before the sending, because takeAnswer accepts only an answer that carries this number.
  ++sequence_;
  if (!send(request)) return false;
  return waitForAnswer(timeOut);
}

bool EPharmaClient::send(const std::string& request) {
  removeFile(rx_);
  if (trace_) {
    traceLine("EnviaSolicitacao (bCancela = %s)", "FALSE");
    for (const std::string& line : splitLines(request, kMaxAnswerLine, kMaxAnswerLines)) {
      traceLine("[%s]", line.c_str());
    }
    traceLine("%s", std::string(40, '-').c_str());
  }
  // A request the program has not taken yet is in the way.
  bool clear = false;
  // Three tries with a second between them, none before the first, so a blocked folder costs two
  // seconds of pauses.
  for (int attempt = 0; attempt < 3 && !clear; ++attempt) {
    if (attempt > 0) host_.pause(1000);
    clear = removeFile(tx_);
    if (!clear) {
      traceLine("Nao conseguiu remover %s (%d)", tx_.c_str(), static_cast<int>(kp::lastError()));
    }
  }
  // Delivered in one step: the program finds no request or a whole one.
  if (!clear || !writeReplacing(tx_, request)) {
    traceLine("Nao conseguiu criar %s", tx_.c_str());
    fail("Erro de Disco");
    return false;
  }
  // Delivered is sent: failing to tidy the local copy must not make the
  // host send the same request again.
  if (!removeFile(localRequest_)) {
    traceLine("Nao conseguiu remover %s (%d)", localRequest_.c_str(),
              static_cast<int>(kp::lastError()));
  }
  return true;
}

bool EPharmaClient::waitForAnswer(std::uint32_t timeOut) {
  // The sum may wrap round, so the test below uses tickDiff and does not compare the two tick
  // values directly.
  const std::uint32_t deadline = kp::tickCount() + timeOut;
  for (;;) {
    // While the request file is still there the program has not taken it, and the answer file is
    // not looked at.
    if (!fileExists(tx_)) {
      std::string bytes;
      if (watch_.poll(rx_, &bytes) == ReadResult::kRead && takeAnswer(bytes)) {
        // A matching answer ends the wait even when it is a refusal; the caller then gets false
        // without waiting for the time-out.
        return answer_.ok;
      }
    }
    // Tested after the look at the folder, so even a time-out of 0 polls once.
    if (kp::tickDiff(kp::tickCount(), deadline) >= 0) break;
    host_.pause(kPollMs);
  }
  traceLine("TIMEOUT Na Resposta");
  fail("TimeOut Resposta");
  return false;
}

// False means the wait goes on: the bytes were too short or answer another request. Only an
// accepted answer replaces the stored results.
bool EPharmaClient::takeAnswer(const std::string& bytes) {
  std::vector<std::string> lines = splitLines(bytes, kMaxAnswerLine, kMaxAnswerLines);
  traceLine("Recebeu Resposta");
  const std::string first = lines.empty() ? std::string() : lines.front();
  // Four digits of sequence, two of function and two of status are the least that can be judged.
  if (first.size() < 8) {
    fail("Resposta Inválida");
    return false;
  }
  const auto sequence =
      static_cast<std::uint32_t>(KXAUX_StrZeroParaLong(field(first, 0, 4).c_str(), 4));
  if (sequence != sequence_) {
    watch_.reset();
    return false;
  }
  answer_ = PbmAnswer{};
  answer_.sequence = sequence;
  answer_.function = KXAUX_StrZeroParaLong(field(first, 4, 2).c_str(), 2);
  answer_.ok = field(first, 6, 2) == "OK";
  // Each length test asks for the whole field: the message ends at position 47, the number at 54
  // and the authorization at 66. A shorter line leaves the message and authorization empty and the
  // number 0.
  if (first.size() > 47) {
    std::snprintf(answer_.message, sizeof answer_.message, "%s",
                  trimRight(field(first, 8, 40)).c_str());
  }
  number_ = 0;
  authorization_.clear();
  if (first.size() > 54) number_ = KXAUX_StrZeroParaLong(field(first, 48, 7).c_str(), 7);
  if (first.size() > 66) authorization_ = dropLeadingZeros(field(first, 55, 12));
  for (std::size_t i = 1; i < lines.size(); ++i) traceLine("<%s>", lines[i].c_str());
  lines_ = std::move(lines);
  removeFile(rx_);
  traceLine("-------- Fechou Resposta ----------");
  return true;
}

// Answers 1 for active and 0 for not, unlike the other operations with their 0 and -1.
std::int32_t EPharmaClient::activate() {
  // A launch that fails does not end the activation: the program may be running already, and the
  // exchange below decides.
  if (!command_.empty() && !program_.started) {
    program_.process = kp::startProcess(command_.c_str(), nullptr, kp::kShowMinimized);
    if (program_.process.valid()) {
      program_.started = true;
      host_.pause(5000);
    } else {
      traceLine("Nao conseguiu executar %s (%d)", command_.c_str(),
                static_cast<int>(kp::lastError()));
    }
  }
  if (exchange(kFnActivate, "", 6000)) return 1;
  fail("Módulo e-Pharma Inativo");
  return 0;
}

std::int32_t EPharmaClient::authorize(REQPBM& request) {
  if (!validRequest(request)) return -1;
  // Done before the exchange, so a failed authorization leaves no items of the previous sale to be
  // closed.
  clearItems();
  const std::string card = cardField(request.Cartao);
  if (!exchange(kFnAuthorize, card + "1" + kLineEnd, timeOut_)) return -1;
  traceLine("Leitura de Itens ON-LINE");
  for (std::size_t i = 1; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    // The first two values end at position 28, so a shorter line cannot be an item; this also
    // passes over blank lines.
    if (line.size() < 29) continue;
    traceLine("<%s>", line.c_str());
    std::string padded = line;
    // Lines without the later fields are filled with zeros: a line of 29 characters gets a third
    // value of 0 and a text of eight zeros.
    if (padded.size() < 54) padded.resize(54, '0');
    PbmItem* item = addItem(padded, 54);
    // With no item to fill the reading stops, but the items taken so far stay and the
    // authorization still succeeds.
    if (item == nullptr) break;
    item->values[0] = value72(padded, 15);
    item->values[1] = value72(padded, 22);
    item->values[2] = value72(padded, 29);
    std::snprintf(item->text, sizeof item->text, "%s", field(padded, 46, 8).c_str());
  }
  // Kept for close, which sends the same card and values again.
  card_ = card;
  valueA_ = request.ValorA;
  valueB_ = request.ValorB;
  request.Numero = number_;
  copyOut(request.Autorizacao, authorization_);
  // Only an authorization that went through replaces the last sale's
  // coupon: a failed one leaves it to be printed.
  setCoupon("");
  return 0;
}

std::int32_t EPharmaClient::close(REQPBM* out) {
  if (sold_ <= 0) return -1;
  char head[32];
  std::snprintf(head, sizeof head, "%04u%06lu", static_cast<unsigned>(valueA_),
                static_cast<unsigned long>(valueB_));
  std::string text = head + card_ + "1" + kLineEnd;
  for (const PbmItem& item : items_) {
    if (item.sold <= 0) continue;
    char ean[32];
    // Thirteen digits with leading zeros and no decimals; a double holds whole numbers of this
    // size exactly.
    std::snprintf(ean, sizeof ean, "%013.0f", item.ean);
    char quantity[8];
    std::snprintf(quantity, sizeof quantity, "%02d", item.sold % 100);
    char value[80];
    KXAUX_DoubleParaStrZero(value, item.values[2], 7, 2);
    char itemText[16];
    KXAUX_ColocaZerosEsquerda(itemText, item.text, 8);
    // With each field at its width the line has 13 + 2 + 7 + 1 + 8 + 7 + 40 = 78 characters before
    // the line end.
    text += std::string(ean).substr(0, 13) + quantity + value + "1" + itemText + "0000000" +
            std::string(40, ' ') + kLineEnd;
  }
  if (!exchange(kFnClose, text, timeOut_)) return -1;
  // The coupon is the second line of the answer; without one the stored coupon becomes empty.
  setCoupon(lines_.size() > 1 ? lines_[1] : std::string());
  if (out != nullptr) copyOut(out->Autorizacao, authorization_);
  return 0;
}

// Local only: no request tells the program that the sale was abandoned.
void EPharmaClient::drop() {
  lines_.clear();
  removeFile(rx_);
}

std::int32_t EPharmaClient::function1020() {
  return exchange(kFnFunction1020, "", timeOut_) ? 0 : -1;
}

}  // namespace kx::data
