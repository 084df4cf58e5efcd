// What the keyboard hook does with each key event, and the playback of a
// key's sequence.
#include <cstring>

#include "kx/peripherals/teclado.h"
#include "kx/platform/clock.h"
#include "teclado.h"

namespace kx::teclado {
namespace {

using namespace kx::platform;

constexpr std::uint8_t kDown = 0x80;
constexpr std::uint8_t kToggled = 0x01;
constexpr std::uint8_t kVkCapsLock = 0x14;
constexpr std::uint8_t kVkNumLock = 0x90;
constexpr std::uint8_t kVkScrollLock = 0x91;

// The three codes are consecutive, 0x10 to 0x12, which play relies on to index its array.
bool isModifier(std::uint8_t vk) { return vk == kVkShift || vk == kVkControl || vk == kVkAlt; }

void synthesizeKey(std::uint8_t vk, bool extended, bool down) {
  const auto scan = static_cast<std::uint8_t>(mapVirtualKey(vk, 0));
  std::uint32_t flags = extended ? std::uint32_t{kKeyEventExtended} : 0u;
  if (!down) flags |= kKeyEventKeyUp;
  kx::platform::synthesizeKey(vk, scan, flags);
}

}  // namespace

std::intptr_t Teclado::passOn(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  const auto bits = static_cast<std::uint32_t>(lParam);
  // The transition bit is set on a release, so the window hears only of presses. Swallowed keys
  // never get here.
  if (window_ != nullptr && (bits & kKeyTransitionBit) == 0) {
    postMessage(window_, WM_TECLADO, kTecladoKeyParam, static_cast<std::intptr_t>(wParam & 0xFF));
  }
  return callNextKeyboardHook(hook_, code, wParam, lParam);
}

void Teclado::endPlayback() {
  // The saved state goes back with Shift up, even if Shift was held when the mapped key was
  // pressed.
  saved_[kVkShift] &= static_cast<std::uint8_t>(~kDown);
  setKeyboardState(saved_.data());
  playing_ = false;
}

// Returns 1 to eat a key, otherwise what the next hook returns. For a mapped key it saves the
// keyboard state, sets a copy with the modifiers up and plays the sequence. The end marker coming
// back through this hook restores the saved state. Until then keys pass unmapped, so a played key
// is not mapped a second time.
std::intptr_t Teclado::onKey(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  // Only a key taken from the queue is acted on: a peek (HC_NOREMOVE) sees
  // the same key again later, and acting twice would type it twice.
  if (code != kHcAction) return callNextKeyboardHook(hook_, code, wParam, lParam);
  const auto vk = static_cast<std::uint8_t>(wParam & 0xFF);
  const auto bits = static_cast<std::uint32_t>(lParam);
  const bool keyUp = (bits & kKeyTransitionBit) != 0;

  if (playing_ && tickReached(tickCount(), playStart_ + kPlaybackDeadlineMs)) {
    // The marker went elsewhere: put the keyboard back and map again.
    endPlayback();
  }
  if (playing_) {
    if (vk == kEndMarker) {
      endPlayback();
      synthesizeKey(kVkShift, false, false);
      return 1;
    }
    return passOn(code, wParam, lParam);
  }
  // A press whose key was already down is an auto-repeat; it is eaten before the lookup, for
  // modifiers too.
  if (table_.repeatDisable && !keyUp && (bits & kKeyPreviousDownBit) != 0) return 1;
  if (keyUp || isModifier(vk)) return passOn(code, wParam, lParam);

  // Without a saved state there would be nothing to put back after playback, so the key goes on
  // unmapped.
  if (!getKeyboardState(saved_.data())) return passOn(code, wParam, lParam);
  std::array<std::uint8_t, 256> copy = saved_;
  int modifiers = 0;
  const std::pair<std::uint8_t, int> held[] = {
      {kVkShift, kShiftFlag}, {kVkControl, kControlFlag}, {kVkAlt, kAltFlag}};
  for (const auto& [key, flag] : held) {
    // The flags add up to the section number: Shift 1 and Alt 4 give 5, "Shift Alt".
    if ((copy[key] & kDown) != 0) {
      modifiers |= flag;
      copy[key] &= static_cast<std::uint8_t>(~kDown);
    }
  }
  // Bits 16 to 22 carry the scan code and the extended bit becomes 0x80: the main Enter is 0x1C,
  // the keypad one 0x9C.
  const auto keyIndex =
      static_cast<std::uint8_t>(((bits >> 16) & 0x7F) | ((bits & kKeyExtendedBit) != 0 ? 0x80 : 0));
  const std::uint32_t entry = table_.lookup(modifiers, keyIndex);
  if (entry == kNotMapped) return passOn(code, wParam, lParam);
  if (entry == kSwallow) return 1;

  copy[vk] &= static_cast<std::uint8_t>(~kDown);
  setKeyboardState(copy.data());
  if (vk == kVkCapsLock || vk == kVkScrollLock) {
    // Clearing the toggle in the saved state means the lock is off once endPlayback restores it.
    saved_[vk] &= static_cast<std::uint8_t>(~(kDown | kToggled));
  } else if (vk == kVkNumLock && table_.numLockState != 0) {
    const bool on = (saved_[kVkNumLock] & kToggled) != 0;
    if (on != (table_.numLockState == 2)) synthesizeKey(kVkNumLock, false, true);
  }
  if ((modifiers & kAltFlag) != 0) synthesizeKey(kVkAlt, false, false);
  play(table_.sections[static_cast<std::size_t>(modifiers)], entry);
  return 1;
}

void Teclado::play(const SectionTable& table, std::uint32_t position) {
  // Set before the first key is synthesized, so that onKey lets the sequence through.
  playing_ = true;
  playStart_ = tickCount();
  bool modifierDown[3] = {false, false, false};
  for (std::size_t i = position; i < table.block.size() && table.block[i] != 0; ++i) {
    const std::uint32_t entry = table.block[i];
    const auto vk = static_cast<std::uint8_t>(entry & 0xFF);
    if (isModifier(vk)) {
      // A modifier entry flips its key: the first presses it, the next releases it. Shift, A,
      // Shift plays as Shift down, A down, A up, Shift up.
      bool& down = modifierDown[vk - kVkShift];
      down = !down;
      synthesizeKey(vk, false, down);
    } else {
      const bool extended = (entry & kExtendedEntry) != 0;
      synthesizeKey(vk, extended, true);
      synthesizeKey(vk, extended, false);
    }
  }
  // Sent last, so it reaches onKey after the sequence and ends the playback there.
  synthesizeKey(kEndMarker, false, true);
}

}  // namespace kx::teclado
