// KXAUX_BuildCommDCB and KXAUX_BuildCommString: the settings text
// "COMn:baud,parity,data,stop" and the settings record.
#include <cstdio>
#include <cstring>

#include "comm_internal.h"

namespace kx::kxaux {
namespace {

constexpr std::uint32_t kDcbLength = sizeof(DCB);
constexpr std::size_t kTextLimit = 79;
// COM1 to COM256: the port index must fit the record's reserved word, and
// Windows numbers no ports beyond.
constexpr unsigned kLastPort = 256;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// atoi on a token, without its undefined overflow: an optional sign and the
// leading digits.
long tokenNumber(const char* token) {
  bool negative = false;
  if (*token == '+' || *token == '-') negative = *token++ == '-';
  long value = 0;
  for (; *token >= '0' && *token <= '9'; ++token) {
    if (value < 100000000L) value = value * 10 + (*token - '0');
  }
  return negative ? -value : value;
}

// The next comma-separated token (empty tokens are skipped, as strtok does);
// null when none is left.
char* nextToken(char** cursor) {
  char* p = *cursor;
  while (*p == ',') ++p;
  if (*p == '\0') return nullptr;
  char* token = p;
  while (*p != '\0' && *p != ',') ++p;
  if (*p == ',') *p++ = '\0';
  *cursor = p;
  return token;
}

}  // namespace

void dcbFromConfig(const kx::platform::SerialConfig& c, DCB* dcb) {
  const std::uint16_t reserved = dcb->wReserved;
  std::memset(dcb, 0, sizeof *dcb);
  dcb->DCBlength = kDcbLength;
  dcb->BaudRate = c.baudRate;
  dcb->fBinary = c.binary;
  dcb->fParity = c.parityCheck;
  dcb->fOutxCtsFlow = c.outxCtsFlow;
  dcb->fOutxDsrFlow = c.outxDsrFlow;
  dcb->fDtrControl = c.dtrControl & 3u;
  dcb->fDsrSensitivity = c.dsrSensitivity;
  dcb->fTXContinueOnXoff = c.txContinueOnXoff;
  dcb->fOutX = c.outX;
  dcb->fInX = c.inX;
  dcb->fErrorChar = c.errorCharReplace;
  dcb->fNull = c.nullStrip;
  dcb->fRtsControl = c.rtsControl & 3u;
  dcb->fAbortOnError = c.abortOnError;
  dcb->wReserved = reserved;
  dcb->XonLim = c.xonLimit;
  dcb->XoffLim = c.xoffLimit;
  dcb->ByteSize = c.byteSize;
  dcb->Parity = c.parity;
  dcb->StopBits = c.stopBits;
  dcb->XonChar = c.xonChar;
  dcb->XoffChar = c.xoffChar;
  dcb->ErrorChar = c.errorChar;
  dcb->EofChar = c.eofChar;
  dcb->EvtChar = c.evtChar;
}

kx::platform::SerialConfig configFromDcb(const DCB& dcb) {
  kx::platform::SerialConfig c;
  c.baudRate = dcb.BaudRate;
  c.byteSize = dcb.ByteSize;
  c.parity = dcb.Parity;
  c.stopBits = dcb.StopBits;
  c.binary = dcb.fBinary != 0;
  c.parityCheck = dcb.fParity != 0;
  c.outxCtsFlow = dcb.fOutxCtsFlow != 0;
  c.outxDsrFlow = dcb.fOutxDsrFlow != 0;
  c.dtrControl = static_cast<std::uint8_t>(dcb.fDtrControl);
  c.dsrSensitivity = dcb.fDsrSensitivity != 0;
  c.txContinueOnXoff = dcb.fTXContinueOnXoff != 0;
  c.outX = dcb.fOutX != 0;
  c.inX = dcb.fInX != 0;
  c.errorCharReplace = dcb.fErrorChar != 0;
  c.nullStrip = dcb.fNull != 0;
  c.rtsControl = static_cast<std::uint8_t>(dcb.fRtsControl);
  c.abortOnError = dcb.fAbortOnError != 0;
  c.xonLimit = dcb.XonLim;
  c.xoffLimit = dcb.XoffLim;
  c.xonChar = dcb.XonChar;
  c.xoffChar = dcb.XoffChar;
  c.errorChar = dcb.ErrorChar;
  c.eofChar = dcb.EofChar;
  c.evtChar = dcb.EvtChar;
  return c;
}

}  // namespace kx::kxaux

using namespace kx::kxaux;

KXAUX_API std::int32_t KXAUX_CALL KXAUX_BuildCommDCB(const char* commString, DCB* dcb) {
  if (commString == nullptr || dcb == nullptr) return 0;
  // A record the platform filled keeps what the text does not set.
  if (dcb->DCBlength != kDcbLength) {
    std::memset(dcb, 0, sizeof *dcb);
    dcb->DCBlength = kDcbLength;
  }
  char text[kTextLimit + 1];
  std::size_t length = 0;
  for (; length < kTextLimit && commString[length] != '\0'; ++length) {
    text[length] = upper(commString[length]);
  }
  text[length] = '\0';
  if (std::strncmp(text, "COM", 3) != 0) return 0;

  // The port number is every digit after "COM" (COM10 and up are real ports).
  char* p = text + 3;
  unsigned number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (number <= kLastPort) number = number * 10 + static_cast<unsigned>(*p - '0');
  }
  dcb->wReserved = static_cast<std::uint16_t>(number >= 1 && number <= kLastPort ? number - 1 : 0);

  dcb->fBinary = 0;  // the open sets it again
  dcb->BaudRate = 2700;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;

  if (*p != '\0') ++p;  // the colon after the port
  char* cursor = p;
  const char* token = nextToken(&cursor);
  if (token == nullptr) return 1;
  const long baud = tokenNumber(token);
  if (baud > 0) dcb->BaudRate = baud == 60000 ? 115200u : static_cast<std::uint32_t>(baud);

  if ((token = nextToken(&cursor)) == nullptr) return 1;
  switch (token[0]) {
    case 'N':
      dcb->Parity = NOPARITY;
      break;
    case 'O':
      dcb->Parity = ODDPARITY;
      break;
    case 'E':
      dcb->Parity = EVENPARITY;
      break;
    default:
      return 0;
  }

  if ((token = nextToken(&cursor)) == nullptr) return 1;
  const long bits = tokenNumber(token);
  if (bits >= 6 && bits <= 8) dcb->ByteSize = static_cast<std::uint8_t>(bits);

  if ((token = nextToken(&cursor)) == nullptr) return 1;
  switch (token[0]) {
    case '1':
      dcb->StopBits = ONESTOPBIT;
      break;
    case '2':
      dcb->StopBits = TWOSTOPBITS;
      break;
    default:
      return 0;
  }
  return 1;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_BuildCommString(char* buffer, const DCB* dcb) {
  if (buffer == nullptr || dcb == nullptr) return 0;
  char parity = 'N';
  if (dcb->Parity == ODDPARITY) parity = 'O';
  if (dcb->Parity == EVENPARITY) parity = 'E';
  // The longest text, "COM65536:4294967295,N,255,2", fits the callers' buffers.
  return std::sprintf(buffer, "COM%u:%u,%c,%u,%u", static_cast<unsigned>(dcb->wReserved) + 1u,
                      static_cast<unsigned>(dcb->BaudRate), parity,
                      static_cast<unsigned>(dcb->ByteSize), dcb->StopBits == ONESTOPBIT ? 1u : 2u);
}
