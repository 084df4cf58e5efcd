// The scale search: every port COM1 to COM8 at every rate, until a scale
// answers an ENQ with a Filizola frame.
#pragma once
#include <cstdint>
#include <string>

#include "kx/module_entry.h"
#include "kx/platform/dialog.h"

namespace kx::scalefz {

struct SearchResult {
  bool found = false;
  std::string commString;  // the settings the scale answered at
  std::uint32_t model = 0;
};

// Shows the modeless "Procurando Balança..." dialog over `owner` while it
// runs; its cancel button ends the search (not found).
SearchResult searchScale(const std::string& commString, platform::WindowHandle owner,
                         module::Module& module);

}  // namespace kx::scalefz
