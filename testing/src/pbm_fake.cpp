/*
 * Plays the answering side of an exchange made through two files. Each serve call either finishes
 * an answer held back earlier or takes one request file: it reads, deletes and records the
 * request, and answer builds the reply from the next scripted step. Late or split replies are
 * parked in members and completed by a later call before a new request is looked at, so the test
 * has to keep calling serve.
 */
#include "kx/testing/pbm_fake.h"

#include <cstdio>
#include <cstdlib>

#include "kx/platform/clock.h"
#include "kx/platform/errors.h"
#include "kx/platform/fs.h"

namespace kx::testing {
namespace {

namespace kp = kx::platform;

// Cuts as well as pads: at width 8, "ABCDEFGHIJ" becomes "ABCDEFGH", so a long text can't shift
// the fields after it.
std::string padRight(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string zeros(long long value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, value);
  return text;
}

// Asks for the file without sharing and counts a short read as failure, so serve leaves the
// request in place and can try again on its next call.
bool readAll(const std::string& path, std::string* out) {
  const kp::FileHandle h =
      kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareNone, kp::Disposition::kOpenExisting);
  if (h == kp::kInvalidFile) return false;
  std::uint64_t size = 0;
  kp::fileSize(h, &size);
  out->assign(static_cast<std::size_t>(size), '\0');
  std::uint32_t done = 0;
  const bool ok = kp::readFile(h, out->data(), static_cast<std::uint32_t>(size), &done);
  kp::closeFile(h);
  return ok && done == size;
}

}  // namespace

// The code passes through a number, so a short one gets leading zeros: "789" becomes
// 0000000000789. Values that fit their fields give a line of 54 characters.
std::string ePharmaItem(const std::string& ean, int quantity, long value1, long value2, long value3,
                        const std::string& text) {
  return zeros(std::atoll(ean.c_str()), 13) + zeros(quantity, 2) + zeros(value1, 7) +
         zeros(value2, 7) + zeros(value3, 7) + std::string(10, '0') + padRight(text, 8);
}

std::string vidaLinkItem(const std::string& ean, int quantity, const long (&values)[6]) {
  std::string line = zeros(std::atoll(ean.c_str()), 13) + zeros(quantity, 2);
  for (long value : values) line += zeros(value, 7);
  return line;
}

EPharmaFake::EPharmaFake(std::string requestFile, std::string answerFile, Service service)
    : service_(service), requestFile_(std::move(requestFile)), answerFile_(std::move(answerFile)) {}

// A kTwoParts answer whose second half was never served still holds its handle open.
EPharmaFake::~EPharmaFake() {
  if (half_ != kp::kInvalidFile) kp::closeFile(half_);
}

// Replaces whatever steps were left. Once the script runs out, answer uses a default
// PbmScriptAnswer.
void EPharmaFake::script(std::vector<PbmScriptAnswer> answers) {
  script_.assign(answers.begin(), answers.end());
}

bool EPharmaFake::write(const std::string& bytes) {
  const kp::FileHandle h = kp::openFile(answerFile_.c_str(), kp::kAccessWrite, kp::kShareNone,
                                        kp::Disposition::kCreateAlways);
  if (h == kp::kInvalidFile) return false;
  std::uint32_t done = 0;
  const bool ok = kp::writeFile(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done);
  kp::closeFile(h);
  return ok;
}

bool EPharmaFake::serve() {
  if (appendRest_) {
    appendRest_ = false;
    const kp::FileHandle h = kp::openFile(answerFile_.c_str(), kp::kAccessAppend, kp::kShareNone,
                                          kp::Disposition::kOpenExisting);
    std::uint32_t done = 0;
    kp::writeFile(h, rest_.data(), static_cast<std::uint32_t>(rest_.size()), &done);
    kp::closeFile(h);
    return true;
  }
  if (half_ != kp::kInvalidFile) {
    std::uint32_t done = 0;
    kp::writeFile(half_, rest_.data(), static_cast<std::uint32_t>(rest_.size()), &done);
    kp::closeFile(half_);
    half_ = kp::kInvalidFile;
    return true;
  }
  if (lateWaiting_) {
    // The signed tick difference still works when the counter wraps. Until the time comes, serve
    // returns false and does not look for a request.
    if (kp::tickDiff(kp::tickCount(), lateDue_) < 0) return false;
    lateWaiting_ = false;
    write(late_);
    return true;
  }
  std::string request;
  if (!readAll(requestFile_, &request)) return false;
  // The request is deleted before it is answered, so it can't be served twice; if the deletion
  // fails, it is neither recorded nor answered.
  if (!kp::deleteFile(requestFile_.c_str())) return false;
  requests_.push_back(request);
  answer(request);
  return true;
}

void EPharmaFake::answer(const std::string& request) {
  PbmScriptAnswer step;
  if (!script_.empty()) {
    step = script_.front();
    script_.pop_front();
  }
  // The request and the script step are both used up, but no answer file appears.
  if (step.fault == PbmScriptAnswer::Fault::kSilence) return;
  long sequence = std::atol(request.substr(0, 4).c_str());
  if (step.fault == PbmScriptAnswer::Fault::kWrongSequence) ++sequence;
  // The function as the request carried it, cut to the answer's 2 digits.
  const std::string function = request.size() >= 6 ? request.substr(4, 2) : "00";
  // The common part is 4 + 2 + 2 + 40 = 48 characters, exactly what kFirstLine48 keeps. The modulo
  // holds the sequence to four digits when kWrongSequence raises 9999, which then reads 0000.
  std::string first =
      zeros(sequence % 10000, 4) + function + (step.ok ? "OK" : "NO") + padRight(step.message, 40);
  if (service_ == Service::kEPharma) {
    first += padRight(step.number, 7) + padRight(step.authorization, 12);
  } else if (function == "12") {
    first += padRight(step.authorization, 12) + padRight("CONVENIO X", 14) + "00000001" +
             padRight("NOME DO CLIENTE", 30) + padRight("PLANO", 40) + "1";
  } else if (function == "13") {
    first += "0000000" + padRight(step.authorization, 12);
  }
  if (step.fault == PbmScriptAnswer::Fault::kShortFirstLine) first = first.substr(0, 7);
  if (step.fault == PbmScriptAnswer::Fault::kFirstLine48) first = first.substr(0, 48);
  std::string bytes = first + "\r\n";
  for (const std::string& item : step.items) bytes += item + "\r\n";
  if (service_ == Service::kEPharma && function == "03") {
    bytes += step.coupon + "\r\n" + step.closingTail + "\r\n";
  }
  if (service_ == Service::kVidaLink && function == "13") bytes += step.coupon + "\r\n";

  switch (step.fault) {
    case PbmScriptAnswer::Fault::kLate:
      late_ = bytes;
      lateDue_ = kp::tickCount() + step.lateMs;
      lateWaiting_ = true;
      return;
    case PbmScriptAnswer::Fault::kTwoParts: {
      // The handle stays open between the halves, so the reader meets an unfinished file still
      // held by its writer; the next serve call writes the rest and closes it.
      half_ = kp::openFile(answerFile_.c_str(), kp::kAccessWrite, kp::kShareNone,
                           kp::Disposition::kCreateAlways);
      const std::size_t cut = bytes.size() / 2;
      std::uint32_t done = 0;
      kp::writeFile(half_, bytes.data(), static_cast<std::uint32_t>(cut), &done);
      rest_ = bytes.substr(cut);
      return;
    }
    case PbmScriptAnswer::Fault::kTwoPartsClosed:
      // Here the first half is closed at once and looks like a finished file; the next serve call
      // opens it again and appends the rest.
      write(bytes.substr(0, bytes.size() / 2));
      rest_ = bytes.substr(bytes.size() / 2);
      appendRest_ = true;
      return;
    default:
      write(bytes);
  }
}

}  // namespace kx::testing
