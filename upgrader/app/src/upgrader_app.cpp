// upgrader32 <version file> [-manual]: the version updater.
#include <wx/app.h>

#include <string>
#include <vector>

#include "kx/devsetup/cp1252.h"
#include "kx/platform/fs.h"
#include "kx/upgrader/main_form.h"
#include "kx/upgrader/updater_forms.h"

namespace {

class UpgraderApp : public wxApp {
 public:
  bool OnInit() override {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i].ToStdString());
    static const int here = 0;
    SetAppName("upgrader32");
    SetAppDisplayName(kx::devsetup::fromCp1252(kx::upgrader::forms::kProgramTitle));
    auto* form = new kx::upgrader::TMain(kx::platform::moduleFileName(&here), arguments);
    SetTopWindow(form);
    form->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(UpgraderApp);
