// What both pharmacy-benefit services share: the last answer, the authorized
// items with what was sold of them, the running total, the closing's coupon
// and the copy of it the front-end read. A service adds its exchange.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convdata_records.h"
#include "line_buffer.h"

namespace kx::data {

// What the module lends a client: its first data folder and the pause
// between the polls of a wait (the host's idle callback or a message pump).
struct PbmHost {
  std::function<std::string()> firstDataFolder;
  std::function<void(std::uint32_t milliseconds)> pause;
};

struct PbmItem {
  double ean = 0;
  int authorized = 0;
  int sold = 0;
  std::array<double, 6> values{};
  char text[9] = {};
};

struct PbmAnswer {
  std::uint32_t sequence = 0;
  int function = 0;
  bool ok = false;
  char message[41] = {};
};

class PbmClient {
 public:
  static constexpr std::size_t kMaxItems = 100;
  static constexpr std::size_t kMaxCoupon = 4096;
  // The front-end's texts for a line receive at most this (with its NUL).
  static constexpr std::size_t kLineRoom = 128;

  PbmClient(const PbmHost& host, const char* tag, bool trace)
      : host_(host), tag_(tag), trace_(trace) {}
  virtual ~PbmClient() = default;
  PbmClient(const PbmClient&) = delete;
  PbmClient& operator=(const PbmClient&) = delete;

  virtual std::int32_t activate() = 0;
  virtual std::int32_t authorize(REQPBM& request) = 0;
  virtual std::int32_t close(REQPBM* out) = 0;
  virtual void drop() = 0;

  std::int32_t queryItem(REQPBM& request);
  std::int32_t includeItem(REQPBM& request);
  std::int32_t removeItem(REQPBM& request);
  std::int32_t readCoupon(std::uint32_t how, REQPBM* out);
  void errorText(char* out);
  std::int32_t soldQuantity() const { return sold_; }
  double total() const { return total_; }

 protected:
  // The value a query answers and the amount an include adds.
  virtual double priceOf(const PbmItem& item) const = 0;
  virtual double amountOf(const PbmItem& item) const = 0;
  virtual bool addsAmount(double amount) const = 0;
  // CONVEP.TMP or CONVVL.TMP.
  virtual const char* copyName() const = 0;
  virtual void writeErrorLine(const char* line) = 0;

  void traceLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Sets the message of a failure the client found itself.
  void fail(const char* message);
  void clearItems();
  // An item line of the answer, padded with '0' to `width` first.
  PbmItem* addItem(std::string line, std::size_t width);
  // The coupon text of a closing answer (cut to kMaxCoupon).
  void setCoupon(const std::string& text);
  static bool validRequest(const REQPBM& request);
  static std::string cardField(const char* card);

  const PbmHost& host_;
  const char* tag_;
  bool trace_;
  PbmAnswer answer_;
  std::uint32_t sequence_ = 1;
  std::vector<PbmItem> items_;
  std::int32_t sold_ = 0;
  double total_ = 0;

 private:
  PbmItem* find(const char* ean);
  std::string copyPath() const;

  std::string coupon_;
  std::size_t couponPosition_ = 0;
  LineBuffer copy_;
};

}  // namespace kx::data
