/*
 * Turns key strokes into characters and sorts them into operator-key frames, card frames and plain
 * typing, which goes to the echo. decode gets the character first, lets a frame's opening
 * character restart collection in any state, and otherwise acts on state_. Both buffers share
 * index_ as write position, so each frame start sets it to 0. A finished card stays in card_ for
 * takeCard to copy and empty.
 */
#include "key_decoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "echo.h"
#include "kx/platform/keyboard.h"

namespace kx::gertecusb {
namespace {

constexpr std::uint8_t kShift = 0x10;
constexpr std::uint8_t kLeftShift = 0xA0;
constexpr std::uint8_t kRightShift = 0xA1;
constexpr std::uint8_t kCapsLock = 0x14;
constexpr char kBackspace = 8;
constexpr char kEnter = 13;

bool isShiftKey(std::uint8_t vk) { return vk == kShift || vk == kLeftShift || vk == kRightShift; }

// The shifted characters of the keys that carry the card and operator-key
// frames, as the keyboard's firmware types them.
char shifted(char ch) {
  switch (ch) {
    case '1':
      return '!';
    case '2':
      return '@';
    case '3':
      return '$';
    case '4':
      return '%';
    case '5':
      return '%';
    case '6':
      return static_cast<char>(0xA8);
    case '7':
      return '&';
    case '8':
      return '*';
    case '9':
      return '(';
    case '-':
      return '_';
    case '=':
      return '+';
    case '[':
      return '{';
    case ']':
      return '}';
    case ';':
      return ':';
    case '\\':
      return '|';
    case ',':
      return '<';
    case '.':
      return '>';
    case '/':
      return '?';
    default:
      return ch;
  }
}

bool printable(char ch) {
  // The character functions need an unsigned value; a negative char would be undefined behaviour.
  const auto c = static_cast<unsigned char>(ch);
  return c < 0x80 && (std::isalnum(c) != 0 || std::ispunct(c) != 0 || c == ' ');
}

}  // namespace

// Drops a frame in progress but leaves the modes, the echo settings and lastOpKey alone.
void KeyDecoder::reset() {
  state_ = kIdle;
  index_ = 0;
  card_.fill('\0');
  opKey_.fill('\0');
  shift_ = false;
  latch_ = false;
}

char KeyDecoder::character(std::uint8_t vk, bool pressed) {
  std::array<std::uint8_t, 256> keys{};
  kx::platform::getKeyboardState(keys.data());
  const bool shiftDown = (keys[kShift] & 0x80) != 0 || (keys[kLeftShift] & 0x80) != 0 ||
                         (keys[kRightShift] & 0x80) != 0;
  if (shiftDown) {
    // The key state can lag behind the strokes, so a pressed shift is latched for the next stroke.
    // If the state still shows no shift when '1' comes, the latch is used up and '!' results; the
    // stroke after that is unshifted.
    shift_ = true;
  } else if (latch_) {
    latch_ = false;
  } else {
    shift_ = false;
  }
  if (isShiftKey(vk)) {
    if (pressed) {
      latch_ = true;
      shift_ = true;
    } else {
      shift_ = false;
    }
  }
  const bool capsOn = (keys[kCapsLock] & 0x01) != 0;
  // Shift reverses CapsLock: both together give small letters.
  const bool upper = capsOn != shift_;
  auto ch = static_cast<char>(kx::platform::mapVirtualKey(vk, 2) & 0xFF);
  if (shift_) ch = shifted(ch);
  if (ch >= 'A' && ch <= 'Z' && !upper) ch = static_cast<char>(ch - 'A' + 'a');
  return ch;
}

void KeyDecoder::store(std::array<char, kOpKeySize>& buffer, std::size_t limit, char ch) {
  // The limit counts the closing NUL; characters beyond it are dropped and the text stays
  // terminated.
  if (index_ + 1 < limit) buffer[index_++] = ch;
  buffer[index_] = '\0';
}

void KeyDecoder::echoChar(char ch, bool pressed, Echo& echo) {
  if (!echoOn || !pressed) return;
  if (ch == kBackspace) {
    echo.put(static_cast<std::uint8_t>(kBackspace));
  } else if (printable(ch)) {
    echo.put(static_cast<std::uint8_t>(maskedEcho ? '*' : ch));
  }
}

Decoded KeyDecoder::decode(std::uint8_t vk, bool pressed, Echo& echo) {
  const char ch = character(vk, pressed);
  Decoded result;
  // The release is swallowed too, but only the press starts a frame.
  if (ch == '!' && opKeyMode) {
    if (pressed) {
      index_ = 0;
      store(opKey_, kOpKeySize, ch);
      state_ = kOpKey;
    }
    return result;
  }
  if (ch == '[' && cardMode) {
    if (pressed) {
      index_ = 0;
      store(card_, kCardSize, ch);
      state_ = kCard;
    }
    return result;
  }
  switch (state_) {
    case kOpKey:
      // The shift key is passed over because the operator key's own character may need it.
      if (pressed && !isShiftKey(vk)) {
        store(opKey_, kOpKeySize, ch);
        lastOpKey = ch;
        index_ = 0;
        state_ = kIdle;
      }
      break;
    case kCard:
      if (pressed && ch != '\0') {
        store(card_, kCardSize, ch);
        if (ch == ']') state_ = kCardEnd;
      }
      break;
    case kCardEnd:
      // Press or release of Enter ends the card; the state is idle afterwards, so the other stroke
      // does not report it again.
      if (ch == kEnter) {
        result.cardRead = true;
        result.length = std::strlen(card_.data());
        index_ = 0;
        state_ = kIdle;
      } else if (pressed && ch != '\0') {
        store(card_, kCardSize, ch);
      }
      break;
    case kIdle:
      echoChar(ch, pressed, echo);
      break;
  }
  return result;
}

void KeyDecoder::takeCard(char* out) {
  // The caller's buffer needs room for kCardSize bytes.
  const std::size_t length = std::min(std::strlen(card_.data()), kCardSize - 1);
  std::memcpy(out, card_.data(), length);
  out[length] = '\0';
  card_.fill('\0');
}

}  // namespace kx::gertecusb
