// The PC keyboard controller with the Keytec 44-key keyboard's two-line
// display behind it, for tests. While it lives, every port read and write of
// the process (loaded modules too) reaches it instead of the machine.
//
// The controller: the status port 0x64 shows the input-buffer-full bit
// (0x02) for one poll after each byte written to the data port 0x60, then
// clear. The display reads the bytes in pairs: 0xA0 and a command (0x01
// clear, 0x08-0x0F display control, 0x80 + address), or 0xA5 and a
// character written at its cursor. The cursor runs from the end of row 1
// (address 0x27) into row 2 (0x40) and from the end of row 2 back to row 1.
// A byte that comes when a prefix is expected and is none is read alone and
// ignored.
//
// The keyboard's reply to a byte (0xFE asks for it again) is read from the
// data port once, with the output-buffer-full bit (0x01) up until then; a
// byte without a reply set reads 0.
//
// Faults: a byte the driver tries to send may find the buffer full for some
// polls (at least kPollLimit of them: the driver gives the byte up, so it is
// lost), or the buffer may stay full for ever; the system may refuse the
// process port access altogether.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct KxPortIo;

namespace kx::testing {

class FakeKeyboardController {
 public:
  static constexpr std::uint16_t kDataPort = 0x60;
  static constexpr std::uint16_t kStatusPort = 0x64;
  static constexpr std::uint8_t kInputFull = 0x02;
  // The polls after which a driver gives a byte up.
  static constexpr std::uint32_t kPollLimit = 65536;
  static constexpr int kCells = 80;

  FakeKeyboardController();
  ~FakeKeyboardController();
  FakeKeyboardController(const FakeKeyboardController&) = delete;
  FakeKeyboardController& operator=(const FakeKeyboardController&) = delete;

  static FakeKeyboardController* current();
  // The seam's answer: the installed controller's ports, or null.
  static KxPortIo* route();

  // Faults.
  void refuseAccess(bool refused) { refused_ = refused; }
  // The `nth` byte the driver tries to send from now (0 = the next) finds
  // the buffer full for `polls` polls.
  void stallByte(std::uint32_t nth, std::uint32_t polls) { stalls_[attempt_ + nth] = polls; }
  // The `nth` byte from now is refused: the driver gives it up.
  void loseByte(std::uint32_t nth) { stallByte(nth, kPollLimit); }
  void stickForever(bool stuck) { stuck_ = stuck; }
  // The `nth` byte written from now (0 = the next) is answered with `reply`.
  void replyTo(std::uint32_t nth, std::uint8_t reply) {
    replies_[static_cast<std::uint32_t>(bytes_.size()) + nth] = reply;
  }

  // What the controller took and what the display shows.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  void clearBytes() { bytes_.clear(); }
  std::uint64_t polls() const { return polls_; }
  // The 80 cells of glass; `row` 1 or 2 gives its 40 cells.
  const std::string& glass() const { return glass_; }
  std::string row(int row) const { return glass_.substr(row == 2 ? 40 : 0, 40); }
  int cursor() const { return cursor_; }
  std::uint8_t displayControl() const { return control_; }
  // Bytes read alone (no prefix before them) and bad addresses.
  int strays() const { return strays_; }

  // Used by the seam.
  std::uint32_t access() const;
  std::uint8_t read(std::uint16_t port);
  void write(std::uint16_t port, std::uint8_t value);

 private:
  std::uint8_t status();
  void display(std::uint8_t byte);
  void command(std::uint8_t code);

  bool refused_ = false;
  bool stuck_ = false;
  std::map<std::uint32_t, std::uint32_t> stalls_;  // attempt -> polls left
  std::map<std::uint32_t, std::uint8_t> replies_;  // byte written -> its reply
  int reply_ = -1;                                 // waiting in the data port
  std::uint32_t attempt_ = 0;                      // bytes written or given up
  std::uint32_t stalledPolls_ = 0;                 // polls of the current stall seen
  int afterWrite_ = 0;  // polls left of the driver's wait right after a write
  std::uint64_t polls_ = 0;
  std::vector<std::uint8_t> bytes_;

  std::string glass_ = std::string(kCells, ' ');
  int cursor_ = 0;
  std::uint8_t control_ = 0x08;
  std::uint8_t prefix_ = 0;
  int strays_ = 0;
  FakeKeyboardController* previous_;
};

}  // namespace kx::testing
