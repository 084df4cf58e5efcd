// What the installer's windows show and do, apart from any toolkit: the
// class rows with what is installed for each, the details of the selected
// one, the uninstall question, and the drivers the add-driver dialog offers.
// The wxWidgets windows and the Win32 ones both draw from this.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kx/devsetup/device_classes.h"

namespace kx::devsetup {

// One row's class and what is installed for it.
struct ClassState {
  DeviceClass deviceClass;
  std::string moduleFile;   // lower case; empty when none
  std::string description;  // Windows-1252
  bool installed = false;
};

// The main window's rows, in DeviceClassTable's order, each read once at
// start and again after a change or an uninstall of that class.
class InstallerClasses {
 public:
  InstallerClasses();

  std::size_t size() const { return states_.size(); }
  bool contains(std::int32_t row) const {
    return row >= 0 && static_cast<std::size_t>(row) < states_.size();
  }
  const ClassState& operator[](std::size_t row) const { return states_[row]; }

  // Reads the class's status again (read mode).
  void reread(std::size_t row);
  // The uninstall after a Yes: the driver is removed and the row reread.
  void uninstall(std::size_t row);

 private:
  std::vector<ClassState> states_;
};

// The caption and question of the uninstall message box.
inline constexpr const char* kUninstallCaption = "Confirmação";
std::string uninstallQuestion(const ClassState& state);

// One row of the add-driver dialog: a driver of kxdrv.inf whose module file
// is in the program folder, with its entry number.
struct OfferedDriver {
  std::string description;  // Windows-1252
  std::int32_t entry = 0;
};

// The add-driver dialog's subtitle once filled for `deviceClass`.
std::string offeredDriversTitle(const DeviceClass& deviceClass);
// The drivers kxdrv.inf offers for the class, in the file's order.
std::vector<OfferedDriver> offeredDrivers(const DeviceClass& deviceClass);

}  // namespace kx::devsetup
