// The fifteen device classes the installer lists, in the list's order.
#pragma once
#include <array>
#include <cstdint>

namespace kx::devsetup {

struct DeviceClass {
  const char* key;          // the class key: kxdrv.inf section, `Drivers` and `Descricao` key
  const char* title;        // the list text (Windows-1252)
  const char* description;  // shown for the selected class (Windows-1252)
  std::uint32_t code;       // carried, not used by the installer
  std::int32_t picture;     // index among the class pictures
};

inline constexpr std::size_t kDeviceClassCount = 15;
inline constexpr int kClassPictureCount = 14;

// How a class picture (and the program icon) is drawn on every toolkit: a
// rounded square of one colour with a white letter on it, 32 x 32.
struct PictureLook {
  std::uint32_t rgb;  // 0xRRGGBB
  char letter;
};
inline constexpr int kPictureSide = 32;
// Index outside the pictures: picture 0.
PictureLook classPictureLook(int index);
inline constexpr PictureLook kProgramIconLook{0x2F5F9F, 'K'};
extern const std::array<DeviceClass, kDeviceClassCount> DeviceClassTable;

}  // namespace kx::devsetup
