/*
 * Builds the folders, version file and packages of an update run and reads back what the run left.
 * makeUpdater passes settings to the updater and ties its log and error boxes to the fixture's
 * vectors, so settings have to be filled in first and the updater must not outlive the fixture.
 * runOnce goes through the whole sequence: version file, search, update.
 */
#include "update_fixture.h"

#include <zip.h>

#include <algorithm>

namespace kx::upgrader::test {

UpdateFixture::UpdateFixture() { server.makeFolder("atualiza"); }

// extra comes last, so a key repeated there takes the place of the usual value, as tests do with
// release and cmd.
std::string UpdateFixture::versionFile(const std::string& extra) {
  install.write("versao.txt",
                "cmd=caixa32.exe -c 1\r\nversao=loja-05\r\nrelease=2.00\r\nbuild=1234\r\n"
                "dirserv=" +
                    server.windows() + "\r\ndescricao=Loja 5\r\n" + extra);
  return install.windowsPath("versao.txt");
}

// Packs with settings.format, from the same settings the updater gets, and returns the exact bytes
// written so that a test can sign or change them.
std::string UpdateFixture::addPackage(const std::string& fileName, const std::string& idVersao,
                                      const std::vector<kx::testing::ZipEntry>& entries,
                                      const kx::testing::PackageOptions& options) {
  const std::string bytes = kx::testing::buildPackage(
      settings.format, kx::testing::infoText(idVersao, "Correções^Novo relatório"),
      kx::testing::buildZip(entries), options);
  server.write("atualiza/" + fileName, bytes);
  return bytes;
}

std::unique_ptr<Atualiza> UpdateFixture::makeUpdater() {
  auto updater = std::make_unique<Atualiza>(install.windows(), settings);
  updater->setLog([this](const std::string& line) { logLines.push_back(line); });
  updater->setErrorBox([this](const std::string& text) { errorBoxes.push_back(text); });
  return updater;
}

std::string UpdateFixture::runOnce(const std::string& extra) {
  auto updater = makeUpdater();
  if (!updater->readVersionFile(versionFile(extra))) return "invalid version file";
  // The result is not needed: with no package found, runUpdate throws and its text is returned.
  updater->findPackage();
  try {
    updater->runUpdate();
  } catch (const FatalError& e) {
    return e.what();
  }
  return {};
}

bool UpdateFixture::logged(const std::string& line) const {
  return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
}

std::vector<std::string> UpdateFixture::backupNames(const std::string& zipName) const {
  std::vector<std::string> names;
  int error = 0;
  zip_t* archive = zip_open(install.nativePath("atualiza/" + zipName).c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    // ZIP_FL_ENC_RAW gives the name as stored, without conversion, so tests can compare the UTF-8
    // bytes.
    names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
  }
  zip_discard(archive);
  std::sort(names.begin(), names.end());
  return names;
}

// A missing zip, a missing entry and a short read each give "", the same as an empty entry.
std::string UpdateFixture::backupEntry(const std::string& zipName, const std::string& entry) const {
  int error = 0;
  zip_t* archive = zip_open(install.nativePath("atualiza/" + zipName).c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return {};
  std::string out;
  zip_stat_t stat;
  zip_file_t* file = nullptr;
  if (zip_stat(archive, entry.c_str(), 0, &stat) == 0 &&
      (file = zip_fopen(archive, entry.c_str(), 0)) != nullptr) {
    out.resize(stat.size);
    if (zip_fread(file, out.data(), out.size()) != static_cast<zip_int64_t>(out.size()))
      out.clear();
    zip_fclose(file);
  }
  zip_discard(archive);
  return out;
}

}  // namespace kx::upgrader::test
