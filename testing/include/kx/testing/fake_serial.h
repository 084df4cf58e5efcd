// An in-process serial port for tests. While it lives, opening its "COMn"
// through the platform (and so through kxaux32) reaches it instead of a
// device. Time is the virtual clock's: bytes take their wire time at the
// port's settings, answers arrive when the device scheduled them, and a
// write that would time out moves the clock on instead of waiting.
//
// A VirtualClock must be installed while the port is used.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "kx/platform/serial.h"
#include "kx/testing/serial_link.h"

struct KxSerialPort;
struct KxSerialPortOps;

namespace kx::testing {

class FakeSerialPort : public SerialLink {
 public:
  explicit FakeSerialPort(unsigned comNumber = 1);
  ~FakeSerialPort() override;
  FakeSerialPort(const FakeSerialPort&) = delete;
  FakeSerialPort& operator=(const FakeSerialPort&) = delete;

  // SerialLink
  unsigned comNumber() const override { return number_; }
  void onWire(WireHandler handler) override { handler_ = std::move(handler); }
  void send(const Bytes& bytes, std::uint32_t delayMs = 0) override;
  void sendEndless(const Bytes& pattern) override;
  void stopSending() override;
  const Bytes& wire() const override { return wire_; }
  void clearWire() override { wire_.clear(); }
  bool hasModemLines() const override { return true; }
  void setModemStatus(std::uint32_t bits) override { modem_ = bits; }  // kModemCts, kModemDsr, ...

  // The device's faults.
  void raiseLineError(std::uint32_t bits);  // kSerialFrame, ...
  // Nothing more leaves the port (flow stopped): writes run into their time-out.
  void stallOutput(bool stalled) { stalled_ = stalled; }
  // The nth write call from now fails (1: the next one); 0 cancels.
  void failWrite(unsigned nth) { failWriteIn_ = nth; }
  // The port refuses every new setting.
  void refuseSettings(bool refuse) { refuseSettings_ = refuse; }
  // Opening fails with this WinError (0: opens).
  void setOpenError(std::uint32_t error) { openError_ = error; }

  // What the library did with the port.
  bool isOpen() const { return handle_ != nullptr; }
  unsigned openCount() const { return opens_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  struct LineChange {
    std::uint32_t tick;
    bool dtr;
    bool rts;
  };
  const std::vector<LineChange>& lineChanges() const { return lineChanges_; }
  // Called with each change of the library's lines, as it happens (a
  // device that is asked by a line pulse answers from here); null clears.
  void onLineChange(std::function<void(const LineChange&)> handler) {
    lineHandler_ = std::move(handler);
  }
  const kx::platform::SerialConfig& config() const { return config_; }
  unsigned settingsCalls() const { return settingsCalls_; }
  const kx::platform::SerialTimeouts& timeouts() const { return timeouts_; }
  bool timeoutsSet() const { return timeoutsSet_; }
  std::uint32_t inQueueSize() const { return inQueueSize_; }
  std::uint32_t outQueueSize() const { return outQueueSize_; }
  struct Purge {
    std::uint32_t tick;
    std::uint32_t flags;
  };
  const std::vector<Purge>& purges() const { return purges_; }
  unsigned writeCalls() const { return writeCalls_; }
  // Bytes that arrived and were not read yet.
  std::size_t unreadInput();
  // Wire time of one character at the current settings, in microseconds.
  std::uint64_t charMicros() const;

  // Used by the platform seam.
  static KxSerialPort* route(const char* name, std::uint32_t* error);
  // Sends opens of COM<number> to the machine's own device (a pty link does).
  static void routeToDevice(unsigned number, bool toDevice);

 private:
  struct Handle;
  struct Timed {
    std::uint64_t atUs;
    std::uint8_t byte;
  };
  static const ::KxSerialPortOps kOps;

  std::uint64_t nowUs();
  void advanceTo(std::uint64_t us);
  void catchUp();
  std::uint64_t nextEventUs();
  void scheduleEndless();

  std::uint32_t open(std::uint32_t* error);
  std::uint32_t close();
  std::uint32_t read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t* done);
  std::uint32_t write(const std::uint8_t* data, std::uint32_t length, std::uint32_t* done);
  std::uint32_t clearError(std::uint32_t* errors, kx::platform::SerialQueues* queues);
  std::uint32_t purge(std::uint32_t flags);
  std::uint32_t escape(std::uint32_t function);
  void recordLines();

  unsigned number_;
  Handle* handle_ = nullptr;
  unsigned opens_ = 0;
  WireHandler handler_;
  Bytes wire_;

  bool clockStarted_ = false;
  std::uint32_t lastTick_ = 0;
  std::uint64_t clockUs_ = 0;
  bool inHandler_ = false;
  std::uint64_t handlerUs_ = 0;

  std::deque<Timed> outgoing_;  // written, not yet fully on the wire
  std::uint64_t txBusyUntil_ = 0;
  std::deque<Timed> incoming_;  // sent by the device, not yet arrived
  std::uint64_t rxBusyUntil_ = 0;
  std::deque<std::uint8_t> input_;  // arrived, not yet read
  Bytes endless_;
  std::size_t endlessNext_ = 0;
  std::uint64_t endlessFromUs_ = 0;

  kx::platform::SerialConfig config_;
  kx::platform::SerialTimeouts timeouts_;
  bool timeoutsSet_ = false;
  unsigned settingsCalls_ = 0;
  std::uint32_t inQueueSize_ = 4096;
  std::uint32_t outQueueSize_ = 4096;
  std::uint32_t errors_ = 0;
  std::uint32_t modem_ = 0;
  bool dtr_ = false;
  bool rts_ = false;
  std::vector<LineChange> lineChanges_;
  std::function<void(const LineChange&)> lineHandler_;
  std::vector<Purge> purges_;
  bool stalled_ = false;
  unsigned failWriteIn_ = 0;
  unsigned writeCalls_ = 0;
  bool refuseSettings_ = false;
  std::uint32_t openError_ = 0;
};

}  // namespace kx::testing
