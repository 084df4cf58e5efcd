#include "kx/upgrader/backup_zip.h"

#include <zip.h>

#include <unordered_set>

#include "kx/platform/path.h"
#include "kx/upgrader/entry_names.h"

namespace kx::upgrader {

namespace kp = kx::platform;

namespace {

// ASCII letters folded, as the zip's own case-blind lookup compares.
std::string folded(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace

BackupResult addToBackup(const std::string& zipPath, const std::string& folder,
                         const std::vector<std::string>& names) {
  BackupResult result;
  std::string native;
  if (!kp::libraryPath(zipPath.c_str(), &native)) return result;
  int error = 0;
  zip_t* archive = zip_open(native.c_str(), ZIP_CREATE, &error);
  if (archive == nullptr) return result;
  // The names the zip holds, folded once: looking each file up in the zip
  // would read its whole directory per file.
  std::unordered_set<std::string> held;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (const char* stored =
            zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)) {
      held.insert(folded(stored));
    }
  }
  for (const std::string& name : names) {
    const std::string stored = cp1252ToUtf8(name);
    if (!held.insert(folded(stored)).second) {
      result.kept.push_back(name);
      continue;
    }
    std::string file;
    if (!kp::libraryPath((folder + name).c_str(), &file)) {
      zip_discard(archive);
      return result;
    }
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    if (source == nullptr) {
      zip_discard(archive);
      return result;
    }
    const zip_int64_t index = zip_file_add(archive, stored.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return result;
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) !=
        0) {
      zip_discard(archive);
      return result;
    }
    result.added.push_back(name);
  }
  // libzip writes a new file beside the zip and moves it in: a backup cut
  // short leaves the old zip as it was.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace kx::upgrader
