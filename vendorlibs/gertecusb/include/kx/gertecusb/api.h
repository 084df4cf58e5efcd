// The calls of gertecusb.dll: the Gertec TEC-65 keyboard's two-line display,
// card reader and settings, over USB HID when the keyboard is found there,
// else through the PC's keyboard controller. Unless said otherwise a call
// answers 1 when its report was written, 0 when it was not or the keyboard
// is not on USB; calls without a keyboard-controller form do nothing there.
#pragma once
#include <cstdint>

#include "kx/platform/abi.h"

KX_EXTERN_C {
  // Opens the keyboard: finds it, watches the key strokes and starts the
  // echo; 0.
  KX_EXPORT std::int32_t KX_STDCALL OpenTec65();
  // Stops watching and echoing and closes the device; waits for the echo
  // to end.
  KX_EXPORT std::int32_t KX_STDCALL CloseTec65();
  KX_EXPORT std::int32_t KX_STDCALL IsTec65UsbOn();

  // Up to 47 characters at the cursor.
  KX_EXPORT std::int32_t KX_STDCALL DispStr(const char* text);
  KX_EXPORT std::int32_t KX_STDCALL DispCh(std::int32_t character);
  // Row 1 or 2, column 1 to 40.
  KX_EXPORT std::int32_t KX_STDCALL GoToXY(std::int32_t row, std::int32_t column);
  KX_EXPORT std::int32_t KX_STDCALL FormFeed();
  KX_EXPORT std::int32_t KX_STDCALL LineFeed();
  KX_EXPORT std::int32_t KX_STDCALL CarRet();
  KX_EXPORT std::int32_t KX_STDCALL BackSpace();
  KX_EXPORT std::int32_t KX_STDCALL LcdClearLine(std::int32_t line);
  // 0 none, 1 blinking, 2 cursor, 3 both.
  KX_EXPORT std::int32_t KX_STDCALL ModoCursor(std::int32_t type);
  KX_EXPORT std::int32_t KX_STDCALL SetDisp(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL HabilitaLCD(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL BeepOn(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL BeepKeyOn(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL SetOpKey(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL SetCard(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL CardTrackOnOff(std::int32_t on, std::int32_t track);
  KX_EXPORT std::int32_t KX_STDCALL KeyboardOnOff(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL AutoRepeatOnOff(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL ShowFirmCheckSum(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL LcdBrightMode();
  KX_EXPORT std::int32_t KX_STDCALL LcdSetBright(std::int32_t level);
  KX_EXPORT std::int32_t KX_STDCALL LCDInstruction(std::int32_t instruction);
  // Character 0 to 7; `rows` eight bytes, top row first (5 low bits each).
  KX_EXPORT std::int32_t KX_STDCALL ProgSpecialChar(std::int32_t number, const std::uint8_t* rows);
  KX_EXPORT std::int32_t KX_STDCALL Tec65Setup(
      std::int32_t s1, std::int32_t s2, std::int32_t s3, std::int32_t s4, std::int32_t s5,
      std::int32_t s6, std::int32_t s7, std::int32_t s8, std::int32_t s9, std::int32_t s10);
  KX_EXPORT std::int32_t KX_STDCALL Tec65SetupBright(std::int32_t level);
  KX_EXPORT std::int32_t KX_STDCALL Tec65SetupType(std::int32_t type);
  // Size 2 to 511; true (1) when the layout was stored.
  KX_EXPORT std::int32_t KX_STDCALL Tec65ProgKeyboard(std::int32_t size,
                                                      const std::uint8_t* layout);
  KX_EXPORT std::int32_t KX_STDCALL SetupInitStr(const char* text);
  // Count 1 to 64.
  KX_EXPORT std::int32_t KX_STDCALL RawSendReport(std::int32_t count, const std::uint8_t* bytes);
  // Keyboard controller: the keyboard's reply byte.
  KX_EXPORT std::int32_t KX_STDCALL TxKbd(std::int32_t byte);
  KX_EXPORT std::int32_t KX_STDCALL Reset();
  KX_EXPORT std::int32_t KX_STDCALL SetNumL(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL SetCapsL(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL SetPIN(std::int32_t on);
  KX_EXPORT std::int32_t KX_STDCALL SetEcho(std::int32_t echo, std::int32_t masked);
  KX_EXPORT std::int32_t KX_STDCALL ReadOpKey(char* out);
  // Copies the card read (at most 400 bytes with its NUL) and empties it.
  KX_EXPORT std::int32_t KX_STDCALL GetMCRBuf(char* out);
  KX_EXPORT std::int32_t KX_STDCALL GetMCRMsg(std::int32_t * out);
}
