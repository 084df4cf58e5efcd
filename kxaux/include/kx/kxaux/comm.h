// kxaux32: serial ports and framed block transfer.
//
// A port is a signed 32-bit handle; any negative value means "not open". Reads
// never block; every wait polls the tick counter. Block transfer comes in two
// forms: STX, data, ETX and a check byte (the start value XOR every data byte)
// answered by ACK or NAK, and plain bytes closed by a terminator byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/api.h"

// The serial settings record, laid out as the Windows DCB (28 bytes). The
// library keeps the zero-based port index in wReserved, so a record alone
// names its port.
struct DCB {
  std::uint32_t DCBlength;
  std::uint32_t BaudRate;
  std::uint32_t fBinary : 1;
  std::uint32_t fParity : 1;
  std::uint32_t fOutxCtsFlow : 1;
  std::uint32_t fOutxDsrFlow : 1;
  std::uint32_t fDtrControl : 2;
  std::uint32_t fDsrSensitivity : 1;
  std::uint32_t fTXContinueOnXoff : 1;
  std::uint32_t fOutX : 1;
  std::uint32_t fInX : 1;
  std::uint32_t fErrorChar : 1;
  std::uint32_t fNull : 1;
  std::uint32_t fRtsControl : 2;
  std::uint32_t fAbortOnError : 1;
  std::uint32_t fDummy2 : 17;
  std::uint16_t wReserved;
  std::uint16_t XonLim;
  std::uint16_t XoffLim;
  std::uint8_t ByteSize;
  std::uint8_t Parity;
  std::uint8_t StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  std::uint16_t wReserved1;
};
static_assert(sizeof(DCB) == 28);
static_assert(offsetof(DCB, BaudRate) == 4);
static_assert(offsetof(DCB, wReserved) == 12);
static_assert(offsetof(DCB, XonLim) == 14);
static_assert(offsetof(DCB, ByteSize) == 18);
static_assert(offsetof(DCB, Parity) == 19);
static_assert(offsetof(DCB, StopBits) == 20);
static_assert(offsetof(DCB, XonChar) == 21);
static_assert(offsetof(DCB, EvtChar) == 25);
static_assert(offsetof(DCB, wReserved1) == 26);

// DCB values, as Windows names them.
enum : std::uint8_t {
  NOPARITY = 0,
  ODDPARITY = 1,
  EVENPARITY = 2,
  MARKPARITY = 3,
  SPACEPARITY = 4
};
enum : std::uint8_t { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };
enum : std::uint8_t { DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2 };
enum : std::uint8_t {
  RTS_CONTROL_DISABLE = 0,
  RTS_CONTROL_ENABLE = 1,
  RTS_CONTROL_HANDSHAKE = 2,
  RTS_CONTROL_TOGGLE = 3
};

// Modem status bits of KXAUX_GetCommStatus.
enum : std::uint32_t { MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80 };

// KXAUX_OpenComm failures.
enum : std::int32_t { KXAUX_COMM_BADSETTINGS = -3, KXAUX_COMM_NOPORT = -10 };

// Flags of KXAUX_SendSTXETX (do not wait for the acknowledgement) and
// KXAUX_ReceiveSTXETX (do not answer, do not retry).
enum : std::uint32_t { KXAUX_STXETX_NOACK = 0x01 };

// Settings text <-> settings record.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_BuildCommDCB(const char* commString, DCB* dcb);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_BuildCommString(char* buffer, const DCB* dcb);

// Opening and closing.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_OpenComm(std::int32_t portIndex, const char* commString,
                                                 DCB* dcb, std::uint32_t inQueue,
                                                 std::uint32_t outQueue);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_CloseComm(std::int32_t* port);

// Bytes.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetCommChar(std::int32_t port);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_GetCommCharWait(std::int32_t port, std::uint32_t timeoutMs);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_PostCommChar(std::int32_t port, std::int32_t byte);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_SendCommChar(std::int32_t port, std::int32_t byte);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_WaitOutQueEmpty(std::int32_t port, std::uint32_t timeoutMs);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_FlushComm(std::int32_t port, std::int32_t input);

// Modem lines.
KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetCommStatus(std::int32_t port);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_IsTerminalReady(std::int32_t port);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_SetCommDtrRts(std::int32_t port, std::int32_t dtr,
                                                      std::int32_t rts);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_CommNotification(std::int32_t, std::int32_t, std::int32_t,
                                                         std::int32_t, std::int32_t);

// Framed blocks.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_SendSTXETX(std::int32_t port, const char* data,
                                                   std::int32_t length, std::uint8_t* lrc,
                                                   std::uint32_t timeoutMs, std::uint32_t flags);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_ReceiveSTXETX(std::int32_t port, char* buffer,
                                                      std::int32_t maximum, std::uint8_t* lrc,
                                                      std::uint32_t timeoutMs, std::uint32_t flags);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_SendBlock(std::int32_t port, const char* data,
                                                  std::int32_t length, std::int32_t terminator,
                                                  std::uint32_t timeoutMs);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_ReceiveBlock(std::int32_t port, char* buffer,
                                                     std::int32_t maximum, std::int32_t terminator,
                                                     std::uint32_t timeoutMs);
