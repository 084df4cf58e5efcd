#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string>

#include "kx/platform/clock.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/pty_link.h"

namespace kx::testing {
namespace {

class PtyLink : public SerialLink {
 public:
  PtyLink(unsigned number, VirtualClock& clock, int master, int slave, std::string slaveName)
      : number_(number), clock_(clock), master_(master), slave_(slave) {
    variable_ = "KX_COM" + std::to_string(number_);
    setenv(variable_.c_str(), slaveName.c_str(), 1);
    FakeSerialPort::routeToDevice(number_, true);
    clock_.onRead([this](std::uint32_t tick) { pump(tick); });
  }

  ~PtyLink() override {
    clock_.onRead(nullptr);
    FakeSerialPort::routeToDevice(number_, false);
    unsetenv(variable_.c_str());
    ::close(master_);
    ::close(slave_);
  }

  unsigned comNumber() const override { return number_; }
  void onWire(WireHandler handler) override { handler_ = std::move(handler); }

  void send(const Bytes& bytes, std::uint32_t delayMs) override {
    const std::uint32_t at = (inHandler_ ? handlerTick_ : clock_.now()) + delayMs;
    // Keep the schedule in time order; bytes of one send stay together.
    auto pos = std::find_if(pending_.begin(), pending_.end(),
                            [&](const Timed& t) { return kx::platform::tickDiff(t.at, at) > 0; });
    for (std::uint8_t b : bytes) pos = std::next(pending_.insert(pos, Timed{at, b}));
  }

  void sendEndless(const Bytes& pattern) override {
    endless_ = pattern;
    endlessNext_ = 0;
  }

  void stopSending() override {
    pending_.clear();
    endless_.clear();
  }

  const Bytes& wire() const override { return wire_; }
  void clearWire() override { wire_.clear(); }

 private:
  struct Timed {
    std::uint32_t at;
    std::uint8_t byte;
  };

  bool writeByte(std::uint8_t b) { return ::write(master_, &b, 1) == 1; }

  void pump(std::uint32_t tick) {
    if (pumping_) return;
    pumping_ = true;
    bool moved = false;
    while (!pending_.empty() && kx::platform::tickReached(tick, pending_.front().at)) {
      if (!writeByte(pending_.front().byte)) break;
      pending_.pop_front();
      moved = true;
    }
    // About one byte per millisecond: the pace at which the library, polling
    // the clock, takes them.
    if (!endless_.empty() && writeByte(endless_[endlessNext_])) {
      endlessNext_ = (endlessNext_ + 1) % endless_.size();
      moved = true;
    }
    std::uint8_t buffer[256];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      moved = true;
      for (ssize_t i = 0; i < n; ++i) {
        wire_.push_back(buffer[i]);
        if (handler_) {
          inHandler_ = true;
          handlerTick_ = tick;
          handler_(buffer[i]);
          inHandler_ = false;
        }
      }
    }
    if (!moved) {
      // Give the kernel a moment to move bytes across the pty.
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 1);
    }
    pumping_ = false;
  }

  unsigned number_;
  VirtualClock& clock_;
  int master_;
  int slave_;
  std::string variable_;
  WireHandler handler_;
  Bytes wire_;
  std::deque<Timed> pending_;
  Bytes endless_;
  std::size_t endlessNext_ = 0;
  bool inHandler_ = false;
  std::uint32_t handlerTick_ = 0;
  bool pumping_ = false;
};

}  // namespace

std::unique_ptr<SerialLink> openPtyLink(unsigned comNumber, VirtualClock& clock) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, name, &raw, nullptr) != 0) return nullptr;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  return std::make_unique<PtyLink>(comNumber, clock, master, slave, name);
}

}  // namespace kx::testing
