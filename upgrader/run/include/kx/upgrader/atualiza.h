// The updater's logic (TAtualiza): reads the version file, finds the newest
// package in the server folder, tests it, backs up the files it replaces,
// installs it, records the version and starts the version file's command.
// Every step is reported through the log and status callbacks.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

#include "kx/platform/process.h"
#include "kx/upgrader/arquivo_kxp.h"
#include "kx/upgrader/settings.h"
#include "kx/upgrader/version_file.h"

namespace kx::upgrader {

// A fatal error of the update run; what() is the text shown (Windows-1252).
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Atualiza {
 public:
  using TextCallback = std::function<void(const std::string&)>;

  // `folder`: the updater's folder (Windows path). The settings come from
  // its upgrader32.ini.
  explicit Atualiza(const std::string& folder);
  Atualiza(const std::string& folder, const UpdaterSettings& settings);

  void setLog(TextCallback log) { log_ = std::move(log); }
  void setStatus(TextCallback status) { status_ = std::move(status); }
  // The error box ("Erro"); tests and the forms set it.
  void setErrorBox(TextCallback box) { errorBox_ = std::move(box); }

  void reset();
  bool readVersionFile(const std::string& path);
  // 1 when a package was chosen.
  int findPackage();
  // Throws FatalError.
  void runUpdate();
  // Starts `cmd` (a new process group, no shell, no waiting).
  void startCommand();
  // The same start, handing over the program started (tests wait for it).
  kx::platform::Process startCommandProcess();

  // Puts back the files of an update that was cut short (a journal left in
  // the "atualiza" folder). Run before anything else at every start; false
  // when the files could not all be put back (the journal stays).
  bool recoverInterruptedUpdate();

  bool valid() const { return valid_; }
  const ArquivoVersao& versionFile() const { return version_; }
  const std::string& chosenPackage() const { return chosen_; }
  const ArquivoKxp& package() const { return package_; }
  const std::string& folder() const { return folder_; }

  void log(const std::string& text) const;
  void status(const std::string& text) const;
  [[noreturn]] void fatal(const std::string& text) const;

 private:
  // The package's bytes, when their signature holds (or the check is off).
  bool signedBytes(const std::string& path, std::string* bytes, std::string* why) const;
  std::string privateCopy(const std::string& bytes) const;
  void backup();
  void install();

  std::string folder_;
  UpdaterSettings settings_;
  ArquivoVersao version_;
  ArquivoKxp package_;
  bool valid_ = false;
  std::string chosen_;
  TextCallback log_, status_, errorBox_;
};

}  // namespace kx::upgrader
