// Serial ports with Win32 semantics: CreateFile on "COMn", GetCommState /
// SetCommState, SetupComm, SetCommTimeouts, ReadFile/WriteFile, ClearCommError,
// PurgeComm, EscapeCommFunction and GetCommModemStatus.
//
// A port is opened for exclusive use: a second open of the same port, from
// this or another process, fails with kErrAccessDenied as on Windows. Reads
// and writes honour the time-outs last set; a write that runs out of time
// returns true with fewer bytes done. Line errors (framing, parity, overrun,
// break) are kept until clearSerialError() reads them; while any is kept and
// the settings ask for abort on error, reads and writes fail with
// kErrOperationAborted.
//
// The POSIX backend maps "COMn" to the device named by the environment
// variable KX_COMn, else /dev/ttyS<n-1>, uses termios, and takes an flock for
// exclusive use. A setting termios cannot express (a baud rate it lacks, 1.5
// stop bits, DSR flow control, DTR handshake, error-character replacement)
// is refused with kErrInvalidParameter. Modem lines and DTR/RTS go through the
// TIOCM ioctls; a device without them (a pty) fails those calls. Line errors
// are read from the driver's error counters where the device keeps them.
//
// A handle works in the copy of the platform layer that opened it (every
// module reaches its port through kxaux32). Tests replace the ports through
// the seam in overrides.h (openSerial).
#pragma once
#include <cstdint>

namespace kx::platform {

// A port handle: 0 or more when open, kInvalidSerial otherwise.
using SerialHandle = std::int32_t;
inline constexpr SerialHandle kInvalidSerial = -1;

// Parity and stop-bit values as in the Win32 DCB.
enum SerialParity : std::uint8_t {
  kParityNone = 0,
  kParityOdd = 1,
  kParityEven = 2,
  kParityMark = 3,
  kParitySpace = 4
};
enum SerialStopBits : std::uint8_t { kStopOne = 0, kStopOneAndHalf = 1, kStopTwo = 2 };
enum SerialLineControl : std::uint8_t {
  kLineDisable = 0,
  kLineEnable = 1,
  kLineHandshake = 2,
  kLineToggle = 3  // RTS only
};

// The port settings (the fields of a Win32 DCB, without its length and
// reserved words).
struct SerialConfig {
  std::uint32_t baudRate = 9600;
  std::uint8_t byteSize = 8;
  std::uint8_t parity = kParityNone;
  std::uint8_t stopBits = kStopOne;
  bool binary = true;
  bool parityCheck = false;
  bool outxCtsFlow = false;
  bool outxDsrFlow = false;
  std::uint8_t dtrControl = kLineEnable;
  bool dsrSensitivity = false;
  bool txContinueOnXoff = false;
  bool outX = false;
  bool inX = false;
  bool errorCharReplace = false;
  bool nullStrip = false;
  std::uint8_t rtsControl = kLineEnable;
  bool abortOnError = false;
  std::uint16_t xonLimit = 2048;
  std::uint16_t xoffLimit = 512;
  char xonChar = 0x11;
  char xoffChar = 0x13;
  char errorChar = 0;
  char eofChar = 0;
  char evtChar = 0;
};

// COMMTIMEOUTS. A read interval of kReadIntervalNone with both read totals 0
// makes every read return at once with what is waiting; all zero makes reads
// wait for the whole length. Write totals of 0 mean no write time-out.
struct SerialTimeouts {
  std::uint32_t readInterval = 0;
  std::uint32_t readTotalMultiplier = 0;
  std::uint32_t readTotalConstant = 0;
  std::uint32_t writeTotalMultiplier = 0;
  std::uint32_t writeTotalConstant = 0;
};
inline constexpr std::uint32_t kReadIntervalNone = 0xFFFFFFFFu;

// The queue counts of ClearCommError's COMSTAT.
struct SerialQueues {
  std::uint32_t inQueue = 0;   // received, not yet read
  std::uint32_t outQueue = 0;  // written, not yet on the wire
};

// Line error bits (CE_*).
enum SerialError : std::uint32_t {
  kSerialRxOver = 0x0001,
  kSerialOverrun = 0x0002,
  kSerialRxParity = 0x0004,
  kSerialFrame = 0x0008,
  kSerialBreak = 0x0010,
};

// PurgeComm flags.
enum SerialPurge : std::uint32_t {
  kPurgeTxAbort = 0x0001,
  kPurgeRxAbort = 0x0002,
  kPurgeTxClear = 0x0004,
  kPurgeRxClear = 0x0008,
};

// EscapeCommFunction functions supported here.
enum SerialEscape : std::uint32_t {
  kEscapeSetRts = 3,
  kEscapeClrRts = 4,
  kEscapeSetDtr = 5,
  kEscapeClrDtr = 6,
};

// GetCommModemStatus bits.
enum SerialModem : std::uint32_t {
  kModemCts = 0x0010,
  kModemDsr = 0x0020,
  kModemRing = 0x0040,
  kModemCarrier = 0x0080,
};

// Opens "COMn" or "\\.\COMn" (any case, n from 1 to 256) for exclusive use.
// kInvalidSerial and lastError on failure: kErrFileNotFound for a missing or
// unnamed port, kErrAccessDenied for a port in use.
SerialHandle openSerial(const char* name);
bool closeSerial(SerialHandle port);

bool getSerialConfig(SerialHandle port, SerialConfig* config);
bool setSerialConfig(SerialHandle port, const SerialConfig& config);
bool setSerialQueues(SerialHandle port, std::uint32_t inQueue, std::uint32_t outQueue);
bool getSerialTimeouts(SerialHandle port, SerialTimeouts* timeouts);
bool setSerialTimeouts(SerialHandle port, const SerialTimeouts& timeouts);

bool readSerial(SerialHandle port, void* buffer, std::uint32_t length, std::uint32_t* done);
bool writeSerial(SerialHandle port, const void* data, std::uint32_t length, std::uint32_t* done);

// ClearCommError: hands over and forgets the kept line errors; either output
// may be null.
bool clearSerialError(SerialHandle port, std::uint32_t* errors, SerialQueues* queues);
bool purgeSerial(SerialHandle port, std::uint32_t flags);
bool escapeSerial(SerialHandle port, SerialEscape function);
bool serialModemStatus(SerialHandle port, std::uint32_t* status);

// The port number named by "COMn" or "\\.\COMn", or 0 when the text names no port.
unsigned serialPortNumber(const char* name);

}  // namespace kx::platform
