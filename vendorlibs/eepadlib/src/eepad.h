// sitpin32's process-wide state: the bound pad library, the pending request
// and the flags the SE* calls share.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kx/eepadlib/ppw32.h"
#include "kx/platform/library.h"

namespace kx::eepad {

// The two-digit answer of every call ("00" success).
using Code = std::array<char, 2>;

inline constexpr std::size_t kCardTextSize = 41;
inline constexpr std::size_t kKeyFieldSize = 20;
inline constexpr std::size_t kDisplaySize = 33;

// A text stored cut to its size, kept with a terminator after its last byte,
// so it is always a C string of at most `Size` characters.
template <std::size_t Size>
class StoredText {
 public:
  void assign(const char* text) {
    bytes_.fill('\0');
    if (text == nullptr) return;
    for (std::size_t i = 0; i < Size && text[i] != '\0'; ++i) bytes_[i] = text[i];
  }
  const char* c_str() const { return bytes_.data(); }
  std::string_view view() const { return std::string_view(bytes_.data()); }
  bool empty() const { return bytes_[0] == '\0'; }

 private:
  std::array<char, Size + 1> bytes_{};
};

struct PadCalls {
  PP_iOpenProc open = nullptr;
  PP_iGetCardProc getCard = nullptr;
  PP_iGetPINProc getPin = nullptr;
  PP_iGetStringProc getString = nullptr;
  PP_iDisplayProc display = nullptr;
  PP_iWaitKeyProc waitKey = nullptr;
  PP_iRemoveCardProc removeCard = nullptr;
  PP_iCloseProc close = nullptr;
};

class Eepad {
 public:
  Eepad();
  ~Eepad();
  Eepad(const Eepad&) = delete;
  Eepad& operator=(const Eepad&) = delete;

  bool bound() const { return library_ != nullptr; }
  // Writes "00" when bound, "50" when not; false when not bound.
  bool begin(char* ret) const;

  // The calls (binding.cpp loads the pad library in the constructor).
  void requestTracks(std::uint16_t mode) { trackMode_ = mode; }
  Code readCard(std::string* track1, std::string* track2);
  void requestPin(const char* cardText, const char* displayText, const char* keyField);
  void requestPinFromBlock(const char* block, const char* displayText);
  Code capture(std::string* out);
  void requestConfirmation(const char* text) { display_.assign(text); }
  Code confirm();
  Code showMessage(const char* text);
  void finish() { abort_ = true; }

  // The pump handed to the pad library.
  static std::int32_t KX_STDCALL pump();

 private:
  void bind();
  // Logs a pad call and turns its result into the interface's code.
  Code logged(const char* function, std::int16_t result);
  const char* prompt() const;

  kx::platform::LibraryHandle library_ = nullptr;
  PadCalls pad_;
  bool logging_ = false;
  std::uint16_t trackMode_ = 0;
  bool abort_ = false;
  StoredText<kCardTextSize> cardText_;
  StoredText<kDisplaySize> display_;
  StoredText<kKeyFieldSize> keyField_;
};

// The one state of this process.
Eepad& eepad();

// A pad result as the interface's code: -4 is 09, a negative value counts as
// its opposite, a nonzero multiple of 100 is 98, the rest modulo 100.
Code resultCode(std::int32_t result);
inline constexpr Code kOk{'0', '0'};
inline constexpr Code kUnbound{'5', '0'};
inline constexpr Code kNoTrack{'9', '8'};

// Appends one scrambled line to the call log; false when it cannot be opened.
bool writeCallLog(const char* function, std::int32_t result);

// Track 1 built from the outputs of a chip read, cut to buffer A's size.
std::string builtTrack1(std::string_view bufferC, std::string_view bufferD, std::uint16_t kind,
                        std::uint16_t number36, std::uint16_t number38, std::uint8_t number40);

}  // namespace kx::eepad
