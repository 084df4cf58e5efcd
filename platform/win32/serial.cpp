// The machine's own serial ports, through the Win32 communications calls.
#include <cstdio>
#include <memory>

#include "kx/platform/errors.h"
#include "kx/platform/serial.h"
#include "kx/platform/win32/win.h"
#include "serial_native.h"

namespace kx::platform::detail {
namespace {

// Translates the platform's settings into the structure SetCommState takes. Members with no
// counterpart in SerialConfig stay zero. A setting added here must be added to fromDcb too, or it
// will not survive reading the configuration and writing it back.
DCB toDcb(const SerialConfig& c) {
  DCB d{};
  d.DCBlength = sizeof d;
  d.BaudRate = c.baudRate;
  d.fBinary = c.binary ? 1 : 0;
  d.fParity = c.parityCheck ? 1 : 0;
  d.fOutxCtsFlow = c.outxCtsFlow ? 1 : 0;
  d.fOutxDsrFlow = c.outxDsrFlow ? 1 : 0;
  // The DTR and RTS modes are two-bit fields in a DCB; the mask makes the cut explicit, so that 5
  // would become 1.
  d.fDtrControl = c.dtrControl & 3;
  d.fDsrSensitivity = c.dsrSensitivity ? 1 : 0;
  d.fTXContinueOnXoff = c.txContinueOnXoff ? 1 : 0;
  d.fOutX = c.outX ? 1 : 0;
  d.fInX = c.inX ? 1 : 0;
  d.fErrorChar = c.errorCharReplace ? 1 : 0;
  d.fNull = c.nullStrip ? 1 : 0;
  d.fRtsControl = c.rtsControl & 3;
  d.fAbortOnError = c.abortOnError ? 1 : 0;
  d.XonLim = c.xonLimit;
  d.XoffLim = c.xoffLimit;
  d.ByteSize = c.byteSize;
  d.Parity = c.parity;
  d.StopBits = c.stopBits;
  d.XonChar = c.xonChar;
  d.XoffChar = c.xoffChar;
  d.ErrorChar = c.errorChar;
  d.EofChar = c.eofChar;
  d.EvtChar = c.evtChar;
  return d;
}

// The reverse of toDcb, used for what GetCommState reports. One-bit flags become bools, and the
// two-bit modes keep their value of 0 to 3.
SerialConfig fromDcb(const DCB& d) {
  SerialConfig c;
  c.baudRate = d.BaudRate;
  c.binary = d.fBinary != 0;
  c.parityCheck = d.fParity != 0;
  c.outxCtsFlow = d.fOutxCtsFlow != 0;
  c.outxDsrFlow = d.fOutxDsrFlow != 0;
  c.dtrControl = static_cast<std::uint8_t>(d.fDtrControl);
  c.dsrSensitivity = d.fDsrSensitivity != 0;
  c.txContinueOnXoff = d.fTXContinueOnXoff != 0;
  c.outX = d.fOutX != 0;
  c.inX = d.fInX != 0;
  c.errorCharReplace = d.fErrorChar != 0;
  c.nullStrip = d.fNull != 0;
  c.rtsControl = static_cast<std::uint8_t>(d.fRtsControl);
  c.abortOnError = d.fAbortOnError != 0;
  c.xonLimit = d.XonLim;
  c.xoffLimit = d.XoffLim;
  c.byteSize = d.ByteSize;
  c.parity = d.Parity;
  c.stopBits = d.StopBits;
  c.xonChar = d.XonChar;
  c.xoffChar = d.XoffChar;
  c.errorChar = d.ErrorChar;
  c.eofChar = d.EofChar;
  c.evtChar = d.EvtChar;
  return c;
}

// Must be given the result of the Win32 call directly, before another system call can change the
// last error.
std::uint32_t outcome(BOOL ok) { return ok != 0 ? std::uint32_t{kErrSuccess} : GetLastError(); }

// One open port behind the KxSerialPort interface. Callers reach it through the `ops` table, whose
// static functions cast the pointer back to CommPort, so they accept only objects made by
// openNativeSerial. Each operation is one Win32 call on the handle, and results are kErrSuccess or
// the Windows error code.
class CommPort : public KxSerialPort {
 public:
  // Takes ownership of an open handle; the caller must have ruled out INVALID_HANDLE_VALUE.
  explicit CommPort(HANDLE h) : h_(h) { ops = &kOps; }
  ~CommPort() { CloseHandle(h_); }
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;

 private:
  static HANDLE handle(KxSerialPort* p) { return static_cast<CommPort*>(p)->h_; }

  static std::uint32_t opClose(KxSerialPort* p) {
    // The owner deletes the object on return, and the destructor closes the handle. The pointer is
    // invalid afterwards.
    std::unique_ptr<CommPort> owner(static_cast<CommPort*>(p));
    return kErrSuccess;
  }
  static std::uint32_t opGetConfig(KxSerialPort* p, SerialConfig* c) {
    DCB d{};
    // Windows wants the structure's size filled in before the call. `*c` is left untouched if the
    // call fails.
    d.DCBlength = sizeof d;
    if (GetCommState(handle(p), &d) == 0) return GetLastError();
    *c = fromDcb(d);
    return kErrSuccess;
  }
  static std::uint32_t opSetConfig(KxSerialPort* p, const SerialConfig* c) {
    // Replaces the whole configuration, not just what differs. To change one setting, start from
    // what opGetConfig gave.
    DCB d = toDcb(*c);
    return outcome(SetCommState(handle(p), &d));
  }
  static std::uint32_t opSetQueues(KxSerialPort* p, std::uint32_t in, std::uint32_t out) {
    // The sizes are recommendations, and the driver may choose its own.
    return outcome(SetupComm(handle(p), in, out));
  }
  static std::uint32_t opGetTimeouts(KxSerialPort* p, SerialTimeouts* t) {
    COMMTIMEOUTS c{};
    if (GetCommTimeouts(handle(p), &c) == 0) return GetLastError();
    t->readInterval = c.ReadIntervalTimeout;
    t->readTotalMultiplier = c.ReadTotalTimeoutMultiplier;
    t->readTotalConstant = c.ReadTotalTimeoutConstant;
    t->writeTotalMultiplier = c.WriteTotalTimeoutMultiplier;
    t->writeTotalConstant = c.WriteTotalTimeoutConstant;
    return kErrSuccess;
  }
  static std::uint32_t opSetTimeouts(KxSerialPort* p, const SerialTimeouts* t) {
    // Filled by position, so the order must stay that of COMMTIMEOUTS. Windows allows a read
    // multiplier * bytes + constant milliseconds: with 10 and 100, a read of 20 bytes may take 300
    // ms.
    COMMTIMEOUTS c{t->readInterval, t->readTotalMultiplier, t->readTotalConstant,
                   t->writeTotalMultiplier, t->writeTotalConstant};
    return outcome(SetCommTimeouts(handle(p), &c));
  }
  static std::uint32_t opRead(KxSerialPort* p, void* b, std::uint32_t n, std::uint32_t* done) {
    DWORD moved = 0;
    // Blocks until the bytes are there or the port's time-outs run out. A time-out is no error:
    // the result is kErrSuccess with `*done` below `n`, possibly 0, so callers must look at the
    // count.
    const BOOL ok = ReadFile(handle(p), b, n, &moved, nullptr);
    *done = moved;
    return outcome(ok);
  }
  static std::uint32_t opWrite(KxSerialPort* p, const void* b, std::uint32_t n,
                               std::uint32_t* done) {
    DWORD moved = 0;
    // The count is stored whatever the result, so after a failure the caller can still see how
    // much was written.
    const BOOL ok = WriteFile(handle(p), b, n, &moved, nullptr);
    *done = moved;
    return outcome(ok);
  }
  static std::uint32_t opClearError(KxSerialPort* p, std::uint32_t* e, SerialQueues* q) {
    DWORD errors = 0;
    COMSTAT status{};
    // Reading the errors also clears them, so a second call does not report them again. When
    // abortOnError is set, reads and writes fail after a line error until this has been called.
    if (ClearCommError(handle(p), &errors, &status) == 0) return GetLastError();
    *e = errors;
    // Only the byte counts are passed on; the flags in COMSTAT that tell why sending is held up
    // are dropped.
    q->inQueue = status.cbInQue;
    q->outQueue = status.cbOutQue;
    return kErrSuccess;
  }
  static std::uint32_t opPurge(KxSerialPort* p, std::uint32_t flags) {
    // The flags are Windows' PURGE_ bits, passed on unchanged.
    return outcome(PurgeComm(handle(p), flags));
  }
  static std::uint32_t opEscape(KxSerialPort* p, std::uint32_t function) {
    // Takes Windows' own function codes, such as SETDTR or CLRRTS.
    return outcome(EscapeCommFunction(handle(p), function));
  }
  static std::uint32_t opModemStatus(KxSerialPort* p, std::uint32_t* status) {
    DWORD lines = 0;
    // The result is a set of Windows' MS_ bits, such as MS_CTS_ON, for the input lines at this
    // moment.
    if (GetCommModemStatus(handle(p), &lines) == 0) return GetLastError();
    *status = lines;
    return kErrSuccess;
  }

  // Matched to KxSerialPortOps by position: two functions of the same signature, such as opPurge
  // and opEscape, could be swapped without a compile error. It stands after the functions because
  // its initializer can name only members already declared.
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

  // Owned by this object alone, which is why copying is deleted.
  HANDLE h_;
};

}  // namespace

// "\\.\COMn" names every port, also those above COM9. No sharing: a port is
// one process's at a time, and a second open fails with access denied.
KxSerialPort* openNativeSerial(unsigned number, std::uint32_t* error) {
  // Large enough for any number: 7 characters of prefix, up to 10 digits and the NUL make 18.
  char name[24];
  std::snprintf(name, sizeof name, "\\\\.\\COM%u", number);
  // Devices must be opened with OPEN_EXISTING. No FILE_FLAG_OVERLAPPED is given, which is what
  // lets opRead and opWrite pass a null OVERLAPPED and block.
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Kept in a variable because it is both tested and returned. A missing path is reported as a
    // missing file, so callers have one code to check for a port that does not exist.
    const DWORD failure = GetLastError();
    *error = failure == ERROR_PATH_NOT_FOUND ? std::uint32_t{kErrFileNotFound} : failure;
    return nullptr;
  }
  *error = kErrSuccess;
  // The caller owns the port from here and gives it back through the table's close operation.
  return new CommPort(h);
}

}  // namespace kx::platform::detail
