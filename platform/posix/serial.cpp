// COM ports on termios. See serial.h for how Windows behaviour is kept.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../common/serial_native.h"
#include "kx/platform/clock.h"
#include "kx/platform/errors.h"
#include "unique_fd.h"

namespace kx::platform::detail {
namespace {

struct Baud {
  std::uint32_t rate;
  speed_t code;
};
constexpr Baud kBauds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speedCode(std::uint32_t rate, speed_t* code) {
  for (const Baud& b : kBauds) {
    if (b.rate == rate) {
      *code = b.code;
      return true;
    }
  }
  return false;
}

bool speedRate(speed_t code, std::uint32_t* rate) {
  for (const Baud& b : kBauds) {
    if (b.code == code) {
      *rate = b.rate;
      return true;
    }
  }
  return false;
}

// While a call waits on the device it looks at the tick counter at least this
// often, so deadlines follow the platform clock (a virtual one in tests).
constexpr int kPollSliceMs = 10;

class TermiosPort : public KxSerialPort {
 public:
  explicit TermiosPort(posix::UniqueFd fd) : fd_(std::move(fd)) { ops = &kOps; }
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  std::uint32_t start() {
    termios t{};
    if (tcgetattr(fd_.get(), &t) != 0) return kErrGenFailure;
    // Windows ports have no line discipline: bytes pass unchanged both ways.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_iflag |= IGNBRK;  // a break is reported as a line error, not as a byte
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd_.get(), TCSANOW, &t) != 0) return kErrGenFailure;
    SerialConfig current;
    readConfig(&current);
    soft_ = current;
    haveCounts_ = readCounters(&counts_);
    return kErrSuccess;
  }

 private:
  static TermiosPort* self(KxSerialPort* p) { return static_cast<TermiosPort*>(p); }

  static std::uint32_t opClose(KxSerialPort* p) {
    std::unique_ptr<TermiosPort> owner(self(p));
    return kErrSuccess;
  }
  static std::uint32_t opGetConfig(KxSerialPort* p, SerialConfig* c) {
    return self(p)->readConfig(c);
  }
  static std::uint32_t opSetConfig(KxSerialPort* p, const SerialConfig* c) {
    return self(p)->writeConfig(*c);
  }
  static std::uint32_t opSetQueues(KxSerialPort*, std::uint32_t, std::uint32_t) {
    return kErrSuccess;  // the tty layer sizes its own buffers
  }
  static std::uint32_t opGetTimeouts(KxSerialPort* p, SerialTimeouts* t) {
    *t = self(p)->timeouts_;
    return kErrSuccess;
  }
  static std::uint32_t opSetTimeouts(KxSerialPort* p, const SerialTimeouts* t) {
    self(p)->timeouts_ = *t;
    return kErrSuccess;
  }
  static std::uint32_t opRead(KxSerialPort* p, void* b, std::uint32_t n, std::uint32_t* done) {
    return self(p)->read(static_cast<unsigned char*>(b), n, done);
  }
  static std::uint32_t opWrite(KxSerialPort* p, const void* b, std::uint32_t n,
                               std::uint32_t* done) {
    return self(p)->write(static_cast<const unsigned char*>(b), n, done);
  }
  static std::uint32_t opClearError(KxSerialPort* p, std::uint32_t* e, SerialQueues* q) {
    return self(p)->clearError(e, q);
  }
  static std::uint32_t opPurge(KxSerialPort* p, std::uint32_t flags) {
    return self(p)->purge(flags);
  }
  static std::uint32_t opEscape(KxSerialPort* p, std::uint32_t function) {
    return self(p)->escape(function);
  }
  static std::uint32_t opModemStatus(KxSerialPort* p, std::uint32_t* status) {
    return self(p)->modemStatus(status);
  }

  static constexpr KxSerialPortOps kOps = {sizeof(KxSerialPortOps),
                                           opClose,
                                           opGetConfig,
                                           opSetConfig,
                                           opSetQueues,
                                           opGetTimeouts,
                                           opSetTimeouts,
                                           opRead,
                                           opWrite,
                                           opClearError,
                                           opPurge,
                                           opEscape,
                                           opModemStatus};

  std::uint32_t readConfig(SerialConfig* c) {
    termios t{};
    if (tcgetattr(fd_.get(), &t) != 0) return kErrGenFailure;
    *c = soft_;
    std::uint32_t rate = 0;
    if (speedRate(cfgetospeed(&t), &rate)) c->baudRate = rate;
    switch (t.c_cflag & CSIZE) {
      case CS5:
        c->byteSize = 5;
        break;
      case CS6:
        c->byteSize = 6;
        break;
      case CS7:
        c->byteSize = 7;
        break;
      default:
        c->byteSize = 8;
        break;
    }
    if ((t.c_cflag & PARENB) == 0) {
      c->parity = kParityNone;
    } else if ((t.c_cflag & CMSPAR) != 0) {
      c->parity = (t.c_cflag & PARODD) != 0 ? kParityMark : kParitySpace;
    } else {
      c->parity = (t.c_cflag & PARODD) != 0 ? kParityOdd : kParityEven;
    }
    c->stopBits = (t.c_cflag & CSTOPB) != 0 ? kStopTwo : kStopOne;
    const bool crtscts = (t.c_cflag & CRTSCTS) != 0;
    c->outxCtsFlow = crtscts;
    if (crtscts) c->rtsControl = kLineHandshake;
    c->outX = (t.c_iflag & IXON) != 0;
    c->inX = (t.c_iflag & IXOFF) != 0;
    c->xonChar = static_cast<char>(t.c_cc[VSTART]);
    c->xoffChar = static_cast<char>(t.c_cc[VSTOP]);
    return kErrSuccess;
  }

  std::uint32_t writeConfig(const SerialConfig& c) {
    speed_t speed{};
    const bool rtsHandshake = c.rtsControl == kLineHandshake;
    // termios has one switch for both halves of hardware flow control.
    if (!speedCode(c.baudRate, &speed) || c.byteSize < 5 || c.byteSize > 8 ||
        c.parity > kParitySpace || c.stopBits == kStopOneAndHalf || c.stopBits > kStopTwo ||
        c.outxDsrFlow || c.dsrSensitivity || c.dtrControl > kLineEnable ||
        c.rtsControl == kLineToggle || c.rtsControl > kLineToggle ||
        c.outxCtsFlow != rtsHandshake || c.errorCharReplace) {
      return kErrInvalidParameter;
    }
    termios before{};
    if (tcgetattr(fd_.get(), &before) != 0) return kErrGenFailure;
    termios t = before;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[c.byteSize - 5];
    switch (c.parity) {
      case kParityOdd:
        t.c_cflag |= PARENB | PARODD;
        break;
      case kParityEven:
        t.c_cflag |= PARENB;
        break;
      case kParityMark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
      case kParitySpace:
        t.c_cflag |= PARENB | CMSPAR;
        break;
      default:
        break;
    }
    if (c.stopBits == kStopTwo) t.c_cflag |= CSTOPB;
    if (c.outxCtsFlow) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (c.outX) t.c_iflag |= IXON;
    if (c.inX) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(c.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(c.xoffChar);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(fd_.get(), TCSANOW, &t) != 0) return kErrInvalidParameter;
    // tcsetattr succeeds when any part was taken: a device may have dropped
    // the rate or the frame (a pty keeps only 8 bits without parity).
    constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    termios check{};
    if (tcgetattr(fd_.get(), &check) != 0 || cfgetospeed(&check) != speed ||
        (check.c_cflag & kFrame) != (t.c_cflag & kFrame)) {
      tcsetattr(fd_.get(), TCSANOW, &before);  // leave the port as it was
      return kErrInvalidParameter;
    }
    soft_ = c;
    // As SetCommState: the control settings drive the lines.
    setLine(TIOCM_DTR, c.dtrControl == kLineEnable);
    if (!rtsHandshake) setLine(TIOCM_RTS, c.rtsControl == kLineEnable);
    return kErrSuccess;
  }

  bool setLine(int line, bool on) { return ioctl(fd_.get(), on ? TIOCMBIS : TIOCMBIC, &line) == 0; }

  bool readCounters(serial_icounter_struct* c) {
#ifdef TIOCGICOUNT
    return ioctl(fd_.get(), TIOCGICOUNT, c) == 0;
#else
    (void)c;
    return false;
#endif
  }

  // Turns new driver error counts into kept line errors.
  void collectLineErrors() {
    if (!haveCounts_) return;
    serial_icounter_struct now{};
    if (!readCounters(&now)) return;
    if (now.frame != counts_.frame) errors_ |= kSerialFrame;
    if (now.parity != counts_.parity) errors_ |= kSerialRxParity;
    if (now.overrun != counts_.overrun) errors_ |= kSerialOverrun;
    if (now.buf_overrun != counts_.buf_overrun) errors_ |= kSerialRxOver;
    if (now.brk != counts_.brk) errors_ |= kSerialBreak;
    counts_ = now;
  }

  bool aborted() {
    collectLineErrors();
    return errors_ != 0 && soft_.abortOnError;
  }

  // Waits for the device for at most `limitMs` (negative: one slice).
  void waitFor(short events, std::int32_t limitMs) {
    pollfd p{fd_.get(), events, 0};
    int ms = kPollSliceMs;
    if (limitMs >= 0 && limitMs < ms) ms = static_cast<int>(limitMs);
    ::poll(&p, 1, ms);
  }

  std::uint32_t read(unsigned char* buffer, std::uint32_t length, std::uint32_t* done) {
    *done = 0;
    if (aborted()) return kErrOperationAborted;
    const SerialTimeouts& to = timeouts_;
    const bool immediate = to.readInterval == kReadIntervalNone && to.readTotalMultiplier == 0 &&
                           to.readTotalConstant == 0;
    const bool anyByte =
        to.readInterval == kReadIntervalNone && to.readTotalMultiplier == kReadIntervalNone;
    const std::uint64_t total =
        anyByte ? to.readTotalConstant
                : std::uint64_t{to.readTotalMultiplier} * length + to.readTotalConstant;
    const bool hasTotal = total != 0;
    const std::uint32_t begin = tickCount();
    const std::uint32_t deadline =
        begin + static_cast<std::uint32_t>(total > 0x7FFFFFFFu ? 0x7FFFFFFFu : total);
    std::uint32_t lastByte = begin;
    while (*done < length) {
      const ssize_t n = ::read(fd_.get(), buffer + *done, length - *done);
      if (n > 0) {
        std::uint32_t kept = static_cast<std::uint32_t>(n);
        if (soft_.nullStrip) kept = stripNulls(buffer + *done, kept);
        *done += kept;
        lastByte = tickCount();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kErrGenFailure;
      if (immediate || (anyByte && *done > 0)) break;
      const std::uint32_t now = tickCount();
      if (to.readInterval != 0 && to.readInterval != kReadIntervalNone && *done > 0 &&
          now - lastByte >= to.readInterval) {
        break;
      }
      if (hasTotal && tickReached(now, deadline)) break;
      waitFor(POLLIN, hasTotal ? tickDiff(deadline, now) : -1);
    }
    return kErrSuccess;
  }

  static std::uint32_t stripNulls(unsigned char* bytes, std::uint32_t count) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (bytes[i] != 0) bytes[kept++] = bytes[i];
    }
    return kept;
  }

  std::uint32_t write(const unsigned char* data, std::uint32_t length, std::uint32_t* done) {
    *done = 0;
    if (aborted()) return kErrOperationAborted;
    const std::uint64_t total =
        std::uint64_t{timeouts_.writeTotalMultiplier} * length + timeouts_.writeTotalConstant;
    const bool hasTotal = total != 0;
    const std::uint32_t deadline =
        tickCount() + static_cast<std::uint32_t>(total > 0x7FFFFFFFu ? 0x7FFFFFFFu : total);
    while (*done < length) {
      const ssize_t n = ::write(fd_.get(), data + *done, length - *done);
      if (n > 0) {
        *done += static_cast<std::uint32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kErrGenFailure;
      const std::uint32_t now = tickCount();
      if (hasTotal && tickReached(now, deadline)) break;  // timed out: short count
      waitFor(POLLOUT, hasTotal ? tickDiff(deadline, now) : -1);
    }
    return kErrSuccess;
  }

  std::uint32_t clearError(std::uint32_t* errors, SerialQueues* queues) {
    collectLineErrors();
    *errors = errors_;
    errors_ = 0;
    int in = 0;
    int out = 0;
    if (ioctl(fd_.get(), FIONREAD, &in) != 0) in = 0;
    if (ioctl(fd_.get(), TIOCOUTQ, &out) != 0) out = 0;
    queues->inQueue = static_cast<std::uint32_t>(in < 0 ? 0 : in);
    queues->outQueue = static_cast<std::uint32_t>(out < 0 ? 0 : out);
    return kErrSuccess;
  }

  std::uint32_t purge(std::uint32_t flags) {
    if ((flags & (kPurgeTxAbort | kPurgeTxClear)) != 0 && tcflush(fd_.get(), TCOFLUSH) != 0) {
      return kErrGenFailure;
    }
    if ((flags & (kPurgeRxAbort | kPurgeRxClear)) != 0 && tcflush(fd_.get(), TCIFLUSH) != 0) {
      return kErrGenFailure;
    }
    return kErrSuccess;
  }

  std::uint32_t escape(std::uint32_t function) {
    bool ok = false;
    switch (function) {
      case kEscapeSetDtr:
        ok = setLine(TIOCM_DTR, true);
        break;
      case kEscapeClrDtr:
        ok = setLine(TIOCM_DTR, false);
        break;
      case kEscapeSetRts:
        ok = setLine(TIOCM_RTS, true);
        break;
      case kEscapeClrRts:
        ok = setLine(TIOCM_RTS, false);
        break;
      default:
        return kErrInvalidParameter;
    }
    return ok ? kErrSuccess : kErrInvalidFunction;
  }

  std::uint32_t modemStatus(std::uint32_t* status) {
    int lines = 0;
    if (ioctl(fd_.get(), TIOCMGET, &lines) != 0) return kErrInvalidFunction;
    std::uint32_t s = 0;
    if ((lines & TIOCM_CTS) != 0) s |= kModemCts;
    if ((lines & TIOCM_DSR) != 0) s |= kModemDsr;
    if ((lines & TIOCM_RNG) != 0) s |= kModemRing;
    if ((lines & TIOCM_CAR) != 0) s |= kModemCarrier;
    *status = s;
    return kErrSuccess;
  }

  posix::UniqueFd fd_;
  SerialConfig soft_;  // what termios cannot hold, as last set
  SerialTimeouts timeouts_;
  std::uint32_t errors_ = 0;
  serial_icounter_struct counts_{};
  bool haveCounts_ = false;
};

std::uint32_t openError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
      return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
      return kErrAccessDenied;
    default:
      return kErrGenFailure;
  }
}

}  // namespace

KxSerialPort* openNativeSerial(unsigned number, std::uint32_t* error) {
  char variable[16];
  std::snprintf(variable, sizeof variable, "KX_COM%u", number);
  const char* named = std::getenv(variable);
  const std::string path = (named != nullptr && *named != '\0')
                               ? std::string(named)
                               : "/dev/ttyS" + std::to_string(number - 1);
  posix::UniqueFd device(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!device.valid()) {
    *error = openError(errno);
    return nullptr;
  }
  const int fd = device.get();
  auto port = std::make_unique<TermiosPort>(std::move(device));
  if (!isatty(fd)) {
    *error = kErrFileNotFound;
    return nullptr;
  }
  // Exclusive use, also against other processes and other opens in this one.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? kErrAccessDenied : kErrGenFailure;
    return nullptr;
  }
  *error = port->start();
  if (*error != kErrSuccess) return nullptr;
  return port.release();
}

}  // namespace kx::platform::detail
