// A scratch folder per test: the kit's temporary folder, with the names the
// store's calls are handed.
#pragma once
#include <string>
#include <string_view>

#include "kx/testing/temp_folder.h"

namespace kx::storeaccess::testing {

class ScratchFolder : public kx::testing::TempFolder {
 public:
  // The folder's own Windows name, without the closing backslash.
  std::string folderName() const {
    std::string name = windows();
    name.pop_back();
    return name;
  }
  // A file in the folder, by its Windows name.
  std::string path(std::string_view name) const { return windowsPath(name); }
};

}  // namespace kx::storeaccess::testing
