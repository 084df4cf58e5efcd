// The exchange with the FS-600: a fiscal request is FS, a command letter, a
// command number, its data, a check byte (XOR of everything before it) and
// NUL; the status and GS 9 requests are GS and one byte. An answer is ':',
// its data, CR and (except for GS 9) a check byte. The first five answer
// characters are the printer's error code. Everything goes through
// kxaux32's serial calls on one port, every wait through the driver's wait
// step.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx::ecffs600 {

using Bytes = std::basic_string<std::uint8_t>;

inline constexpr std::uint8_t kFs = 0x1C;
inline constexpr std::uint8_t kGs = 0x1D;
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kAnswerStart = ':';
inline constexpr std::uint8_t kFieldMark = 0xFF;
inline constexpr std::uint8_t kAnswerCheckSeed = ':' ^ kCr;  // 0x37
inline constexpr std::size_t kAnswerSize = 2048;
inline constexpr std::size_t kStatusDigits = 14;

struct LinkHooks {
  // One step of a long wait (DrvYield's contract). Unset: KXAUX_Yield.
  std::function<int(std::uint32_t* deadline, int set)> yield;
  // An error log line (always).
  std::function<void(const char* line)> error;
  // A trace line, while traces are on.
  std::function<void(const char* line)> trace;
  // A hex dump of bytes sent (">TX") or received ("<RX"), while dumps are on.
  std::function<void(const char* title, const std::uint8_t* bytes, std::size_t count)> dump;
};

inline constexpr int kNoError = 0;
inline constexpr int kErrUnknown = -1;  // before a command, and on a send or receive failure

// The fiscal request frame, byte by byte.
Bytes BuildRequest(char letter, std::uint8_t number, std::span<const std::uint8_t> data);
// The check byte an answer with these data must end with.
std::uint8_t AnswerCheck(std::span<const std::uint8_t> data);

class Link {
 public:
  explicit Link(LinkHooks hooks);
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void attach(std::int32_t port) { port_ = port; }
  void detach() { port_ = -1; }
  bool attached() const { return port_ >= 0; }
  void setDumps(bool on) { dumps_ = on; }

  // With wait: pause, then drop what the line still brings (bounded); then purge.
  void drain(bool wait);
  bool sendBytes(std::span<const std::uint8_t> bytes, std::uint32_t deadlineMs);
  // An answer into answer(), at most `maxLength` bytes kept; `check`: a
  // check byte follows CR. True when a whole answer arrived (whatever its
  // error code).
  bool receive(std::uint32_t timeoutMs, std::size_t maxLength, bool check);
  bool send(char letter, std::uint8_t number, std::span<const std::uint8_t> data);
  // Send, checked answer, error code, idle wait: true when the printer
  // answered error code 0.
  bool command(char letter, std::uint8_t number, std::span<const std::uint8_t> data,
               std::uint32_t timeoutMs);
  bool command(char letter, std::uint8_t number, std::string_view data, std::uint32_t timeoutMs) {
    return command(letter, number,
                   {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, timeoutMs);
  }
  bool status();
  // 1 when GS 9 answers '1'.
  bool query9();
  bool waitIdle(std::uint32_t timeoutMs);
  // ESC 'p' "000"; its answer is read and not examined.
  bool openDrawer();

  // Register reads: the value (past the 4-byte head) into value().
  bool readRegister(unsigned number);
  bool readIndexed(unsigned number, std::string_view index);
  std::string valueText(std::size_t size) const;
  std::optional<long long> valueNumber() const;
  std::optional<double> valueAmount() const;

  const Bytes& answer() const { return answer_; }
  // Characters `from` (1-based) to `to` of the answer.
  std::string answerField(std::size_t from, std::size_t to) const;
  int errorCode() const { return errorCode_; }
  void setErrorCode(int code) { errorCode_ = code; }
  std::uint8_t currentLead() const { return lead_; }
  char currentLetter() const { return letter_; }
  int currentNumber() const { return number_; }
  const std::array<std::uint8_t, kStatusDigits>& statusValues() const { return status_; }
  bool statusBit(std::size_t value, std::uint8_t bit) const {
    return status_[value] != 255 && (status_[value] & bit) != 0;
  }

  void logError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logTrace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void dump(const char* title, const std::uint8_t* bytes, std::size_t count);
  int yield(std::uint32_t* deadline, int set);
  void pause(std::uint32_t ms);

  static constexpr std::uint32_t kDrainPauseMs = 300;
  static constexpr std::uint32_t kQuietMs = 100;
  static constexpr std::uint32_t kDrainLimitMs = 2000;
  static constexpr std::uint32_t kByteMs = 100;
  static constexpr std::uint32_t kSendDeadlineMs = 3000;
  static constexpr std::uint32_t kShortSendMs = 600;
  static constexpr std::uint32_t kShortAnswerMs = 500;
  static constexpr std::uint32_t kRegisterMs = 1000;

 private:
  void purge();
  void setCodeFromAnswer();
  bool readValue(std::uint8_t command, unsigned number);

  LinkHooks hooks_;
  std::int32_t port_ = -1;
  bool dumps_ = false;
  Bytes answer_;
  std::size_t valueStart_ = 0;
  int errorCode_ = kNoError;
  std::uint8_t lead_ = 0;
  char letter_ = 0;
  int number_ = 0;
  std::array<std::uint8_t, kStatusDigits> status_{};
};

}  // namespace kx::ecffs600
