/*
 * Finds the newest readable update package for the installed program, installs it and starts the
 * program's command. The version file has to be read first, because findPackage searches the
 * server folder it names. findPackage leaves its result in chosen_, and runUpdate refuses to go on
 * while that is empty. runUpdate checks, tests, backs up and stages everything before it commits,
 * and its failures go through fatal, which throws; the search instead logs a bad package and tries
 * the next. runUpdate and recoverInterruptedUpdate share one journal path, by which an update cut
 * short is undone.
 */
#include "kx/upgrader/atualiza.h"

#include <cstdio>

#include "kx/platform/fs.h"
#include "kx/platform/process.h"
#include "kx/platform/profile.h"
#include "kx/upgrader/backup_zip.h"
#include "kx/upgrader/folder_names.h"
#include "kx/upgrader/folders.h"
#include "kx/upgrader/package_error.h"
#include "kx/upgrader/package_zip.h"
#include "kx/upgrader/signature.h"
#include "kx/upgrader/staged_install.h"

namespace kx::upgrader {
namespace {

namespace kp = kx::platform;

bool isFile(const std::string& path) {
  const std::uint32_t attributes = kp::fileAttributes(path.c_str());
  return attributes != kp::kInvalidAttributes && (attributes & kp::kAttrDirectory) == 0;
}

// A release text that could lead the backup's name out of its folder.
bool unsafeRelease(const std::string& release) {
  // Refused anywhere in the text, so "2..1" fails as well as "..\2".
  if (release.find("..") != std::string::npos) return true;
  for (char c : release) {
    // The cast matters where char is signed: an accented Windows-1252 letter would be negative and
    // pass for a control character.
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("\\/:<>\"|?*").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The colon counts as a separator too, so "C:x.kxp" gives "x.kxp".
std::string baseName(const std::string& path) {
  const auto cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

Atualiza::Atualiza(const std::string& folder)
    : Atualiza(folder, UpdaterSettings::fromIni(normalisedFolder(folder) + "upgrader32.ini")) {}

Atualiza::Atualiza(const std::string& folder, const UpdaterSettings& settings)
    : folder_(normalisedFolder(folder)), settings_(settings), package_(settings.format) {}

// package_ keeps what it last read; with chosen_ empty, runUpdate will not use it.
void Atualiza::reset() {
  version_ = {};
  valid_ = false;
  chosen_.clear();
}

void Atualiza::log(const std::string& text) const {
  if (log_) log_(text);
}

// An empty text clears the status line without adding an empty line to the log.
void Atualiza::status(const std::string& text) const {
  if (status_) status_(text);
  if (!text.empty()) log(text);
}

// Never returns: callers carry on below it as if the failed condition could not hold, and must
// release what they own before calling it.
void Atualiza::fatal(const std::string& text) const {
  log("Erro fatal: " + text);
  throw FatalError(text);
}

// True only when the file was read and names a version. A file without one gives false with no log
// line.
bool Atualiza::readVersionFile(const std::string& path) {
  valid_ = false;
  std::string error;
  if (!kx::upgrader::readVersionFile(path, &version_, &error)) {
    log("Erro na leitura da versão: " + error);
    return false;
  }
  valid_ = !version_.versao.empty();
  return valid_;
}

// Loads the whole package into *bytes and, if the settings ask for it, checks the signature kept
// beside it in "<path>.sig". On false, *why holds the text for the operator. *bytes should come in
// empty, since a file that cannot be opened leaves it untouched.
bool Atualiza::signedBytes(const std::string& path, std::string* bytes, std::string* why) const {
  // A package is read whole into memory: one larger than any zip within the
  // bounds could be (the information block, and the zip's own records for
  // each entry) is refused before it is.
  const std::uint64_t limit =
      settings_.limits.maxBytes() + kMaxInfoLength + 0x20000 + settings_.limits.maxEntries * 1024;
  if (!readWholeFile(path, bytes, limit)) {
    // readWholeFile returns false both for a failed read and for a file too long; only the second
    // leaves more than limit bytes behind, which tells them apart.
    if (bytes->size() > limit) {
      *why = "Arquivo \"" + baseName(path) + "\" maior que o limite de " +
             std::to_string(settings_.limits.maxMegabytes) +
             " MB (MaxMegabytes, seção [Limites] de upgrader32.ini)!";
      bytes->clear();
    } else {
      *why = invalidFile(baseName(path)).what();
    }
    return false;
  }
  if (!settings_.checkSignature) return true;
  std::string signature;
  if (!readWholeFile(path + ".sig", &signature) ||
      !packageSignatureValid(settings_.publicKeyHex, *bytes, signature)) {
    *why = "Assinatura do arquivo \"" + baseName(path) + "\" inválida!";
    return false;
  }
  return true;
}

// Returns 1 with chosen_ and package_ set, or 0 with chosen_ empty. dirserv is joined as it
// stands, so it must already end in a separator.
int Atualiza::findPackage() {
  chosen_.clear();
  const std::string folder = version_.dirserv + "atualiza\\";
  status("Buscando atualizações...");
  log("Analisando a pasta " + folder + "...");
  VersaoKxp best;
  std::string bestPath;
  kp::FindEntry entry;
  auto finder = kp::findFirst((folder + "kx2w-*.kxp").c_str(), &entry);
  for (bool more = finder != nullptr; more; more = finder->next(&entry)) {
    if (entry.attributes & kp::kAttrDirectory) continue;
    try {
      const VersaoKxp version = VersaoKxp::parseName(entry.name);
      // Compared before the file is opened, so older packages cost no read. Of two equal versions
      // the first valid one stays.
      if (version.compare(best) <= 0) continue;
      log("Analisando " + entry.name + "...");
      // A package becomes the best only once it has been read: an invalid
      // newer one must not hide a valid older one.
      std::string bytes, why;
      // Thrown to reach the catch below, which logs the reason and lets the search go on.
      if (!signedBytes(folder + entry.name, &bytes, &why)) throw PackageError(why);
      // A separate object for each trial, so that a candidate failing halfway does not disturb
      // package_.
      ArquivoKxp candidate(settings_.format);
      candidate.read(folder + entry.name, true);
      best = version;
      bestPath = folder + entry.name;
    } catch (const std::exception& e) {
      log("Erro na análise de " + entry.name + ": " + e.what());
    }
  }
  if (bestPath.empty()) return 0;
  try {
    package_.read(bestPath, true);
  } catch (const std::exception& e) {
    log("Erro na análise de " + baseName(bestPath) + ": " + e.what());
    return 0;
  }
  // Set last: a non-empty chosen_ means that package_ has read this file.
  chosen_ = bestPath;
  return 1;
}

// Writes the bytes to a new temporary file and returns its name; the caller deletes it. Any
// failure ends in fatal.
std::string Atualiza::privateCopy(const std::string& bytes) const {
  std::string name;
  if (!kp::tempFileName(kp::tempPath().c_str(), "kxp", &name)) {
    fatal(invalidFile(baseName(chosen_)).what());
  }
  // Truncating an existing file relies on tempFileName having created it.
  const kp::FileHandle h = kp::openFile(name.c_str(), kp::kAccessWrite, kp::kShareRead,
                                        kp::Disposition::kTruncateExisting);
  bool ok = h != kp::kInvalidFile;
  if (ok) {
    std::uint32_t done = 0;
    ok = kp::writeFile(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done) &&
         done == bytes.size();
    // closeFile stands first so that the handle is closed even after a failed write, and a failed
    // close also counts as failure.
    ok = kp::closeFile(h) && ok;
  }
  if (!ok) {
    kp::deleteFile(name.c_str());
    fatal(invalidFile(baseName(chosen_)).what());
  }
  return name;
}

// Carries out the update chosen by findPackage. The order is the protection: nothing is staged
// until the package has passed its tests and the files it replaces are in the backup.
void Atualiza::runUpdate() {
  // A new journal must not take the place of one not yet carried out.
  if (!recoverInterruptedUpdate()) fatal("Falha no processo de atualização");
  if (chosen_.empty()) fatal("Nenhuma atualização disponível!");
  status("Analisando pacote de atualização...");
  log("Lendo " + chosen_ + "...");
  {
    // The package is checked, tested and unpacked from one private copy, so
    // what was checked is what is installed.
    std::string bytes, why;
    // Read and checked again, because the file on the server may have changed since findPackage
    // saw it.
    if (!signedBytes(chosen_, &bytes, &why)) fatal(why);
    if (!settings_.checkSignature) {
      log("Aviso: pacote instalado sem verificação de assinatura.");
    }
    const std::string copy = privateCopy(bytes);
    try {
      package_.read(copy, false, chosen_);
    } catch (const std::exception& e) {
      kp::deleteFile(copy.c_str());
      fatal(e.what());
    }
    kp::deleteFile(copy.c_str());
  }
  status("Testando integridade do pacote...");
  PackageZip zip;
  // test runs only on a zip that opened. Its own failures leave kInconsistent, so a damaged entry
  // gets just the general message below.
  if (!zip.open(package_.tempZip(), settings_.limits) || !zip.test()) {
    // Past the bounds, the operator is told which one and where it is set.
    if (zip.refusal() == ZipRefusal::kTooManyEntries) {
      log("Pacote recusado: mais de " + std::to_string(settings_.limits.maxEntries) +
          " arquivos (MaxArquivos, seção [Limites] de upgrader32.ini).");
    } else if (zip.refusal() == ZipRefusal::kTooLarge) {
      log("Pacote recusado: conteúdo maior que " + std::to_string(settings_.limits.maxMegabytes) +
          " MB (MaxMegabytes, seção [Limites] de upgrader32.ini).");
    }
    fatal("Pacote de dados incosistente!");
  }

  const std::string backupFolder = folder_ + "atualiza\\";
  // Needed even when there is nothing to back up, as the journal is written here too.
  if (!makeFolders(backupFolder)) fatal("Diretório " + backupFolder + " inacessível!");
  status("Efetuando backup da versão corrente...");
  // Reads the directory a second time through the platform's file layer and demands the same
  // entries that were tested.
  if (!zip.listAgain(package_.tempZip())) fatal("Falha na leitura do diretório interno!");
  // Backed up under the names the files have, which a package may spell in
  // another case.
  std::vector<std::string> installed;
  {
    const FolderNames names(folder_);
    for (const PackageEntry& entry : zip.entries()) {
      // An entry with no file of that name in the folder is new and has nothing to back up.
      if (const std::string* had = names.find(entry.name)) installed.push_back(*had);
    }
  }
  if (installed.empty()) {
    log("Nenhum módulo será sobreescrito!");
  } else {
    // Checked only here, since the release is used for nothing but the backup's name.
    if (unsafeRelease(version_.release)) fatal("Falha no backup dos dados!");
    char digits[8];
    // Two digits whatever the sign: 1234 gives "34", 7 gives "07" and -1 gives "99".
    std::snprintf(digits, sizeof digits, "%02ld", (version_.build % 100 + 100) % 100);
    const std::string zipName = backupFolder + "bkpw-" + version_.release + digits + ".zip";
    log("Gravando backup em " + zipName);
    const BackupResult result = addToBackup(zipName, folder_, installed);
    if (!result.ok) fatal("Falha no backup dos dados!");
    for (const std::string& name : result.kept) {
      log("O backup já contém " + name + ": cópia anterior mantida.");
    }
    log("Backup bem sucedido!");
  }

  status("Atualizando a versão atual...");
  {
    // Every entry is staged before the single commit, so an extraction that fails stops the update
    // before any commit. The journal's path must stay the one recoverInterruptedUpdate looks for.
    StagedInstall staged(folder_, backupFolder + "upgrader.jrn");
    for (const PackageEntry& entry : zip.entries()) {
      if (!staged.stage(entry.name, entry.time,
                        [&](kp::FileHandle h) { return zip.extract(entry, h); })) {
        fatal("Falha no processo de atualização");
      }
    }
    if (!staged.commit()) fatal("Falha no processo de atualização");
  }
  status("");
  log("Atualização Ok!");

  // Written after the commit, so the profile never names a version that was not installed. A
  // failure is only logged, because the files are already in place.
  if (!version_.profile.empty() &&
      !kp::writePrivateProfileString("Opcoes", "Versao", package_.idVersao.text().c_str(),
                                     version_.profile.c_str())) {
    log("Falha na gravação da versão em " + version_.profile);
  }
}

void Atualiza::startCommand() { startCommandProcess(); }

// An empty command gives an invalid process without an error box, so callers cannot take invalid
// to mean that a start failed.
kp::Process Atualiza::startCommandProcess() {
  if (version_.cmd.empty()) return {};
  kp::Process process = kp::startProcess(version_.cmd.c_str());
  if (!process.valid() && errorBox_) errorBox_("Falha na carga do módulo " + version_.cmd);
  return process;
}

bool Atualiza::recoverInterruptedUpdate() {
  const std::string journal = folder_ + "atualiza\\upgrader.jrn";
  if (isFile(journal)) {
    if (!StagedInstall::recover(journal)) {
      log("Falha ao desfazer a atualização interrompida!");
      // Leaves before the sweep below: the journal is still pending, and the temporary files may
      // be needed to try again.
      return false;
    }
    log("Atualização interrompida desfeita: arquivos anteriores restaurados.");
  }
  // With no journal pending, staged and kept files of this folder belong to
  // no update: what a crash left of them goes.
  kp::FindEntry entry;
  auto finder = kp::findFirst((folder_ + "kx*.tmp").c_str(), &entry);
  for (bool more = finder != nullptr; more; more = finder->next(&entry)) {
    // The search mask is wider than the two prefixes, so each name is tested again and other
    // kx*.tmp files stay.
    if ((entry.attributes & kp::kAttrDirectory) == 0 &&
        (entry.name.rfind("kxn", 0) == 0 || entry.name.rfind("kxo", 0) == 0)) {
      kp::deleteFile((folder_ + entry.name).c_str());
    }
  }
  return true;
}

}  // namespace kx::upgrader
