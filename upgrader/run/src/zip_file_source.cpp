/*
 * Lets libzip read an archive through the platform's file layer instead of its own file access.
 * openZipThroughPlatform opens the file and wraps it in a FileSource, and libzip then calls
 * command for each operation on it. The file handle and the state live until libzip sends the free
 * command, which comes when the archive is closed or its opening fails.
 */
#include "kx/upgrader/zip_file_source.h"

#include <zip.h>

#include <cstdint>
#include <new>

#include "kx/platform/file.h"

namespace kx::upgrader {
namespace {

namespace kp = kx::platform;

// The state of one source: the file stays open from the source's making to
// its freeing, so a file that cannot be opened fails before libzip starts.
struct FileSource {
  kp::FileHandle file = kp::kInvalidFile;
  std::uint64_t size = 0;
  std::uint64_t at = 0;
  zip_error_t error{};
};

// libzip sees just the -1 and then asks for the stored code with ZIP_SOURCE_ERROR.
zip_int64_t fail(FileSource& s, int code) {
  zip_error_set(&s.error, code, 0);
  return -1;
}

zip_int64_t command(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto& s = *static_cast<FileSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      s.at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // With size 100 and position 90, a request for 64 bytes becomes 10, and the next one returns
      // 0, which libzip takes as the end.
      const std::uint64_t left = s.at < s.size ? s.size - s.at : 0;
      std::uint64_t want = length < left ? length : left;
      // Keeps the length within the 32 bits readFileAt takes. A shorter read is allowed, and
      // libzip asks again for the rest.
      if (want > 0x10000000u) want = 0x10000000u;
      std::uint32_t done = 0;
      if (want > 0 &&
          !kp::readFileAt(s.file, data, static_cast<std::uint32_t>(want), s.at, &done)) {
        return fail(s, ZIP_ER_READ);
      }
      s.at += done;
      return static_cast<zip_int64_t>(done);
    }
    // The file stays open because libzip may open the same source again; ZIP_SOURCE_FREE closes
    // it.
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = s.size;
      // libzip trusts just the fields flagged as valid, and the size is the one known here.
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, length);
    case ZIP_SOURCE_FREE:
      kp::closeFile(s.file);
      zip_error_fini(&s.error);
      // The state is gone after this, so nothing may use s past this point.
      delete &s;
      return 0;
    case ZIP_SOURCE_SEEK: {
      // The helper refuses a position outside the file and stores the reason in s.error, so the
      // old position is kept on failure.
      const zip_int64_t to = zip_source_seek_compute_offset(s.at, s.size, data, length, &s.error);
      if (to < 0) return -1;
      s.at = static_cast<std::uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(s.at);
    case ZIP_SOURCE_SUPPORTS:
      // The list must end with -1. With no write commands in it, libzip treats the source as
      // read-only.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, -1);
    default:
      return fail(s, ZIP_ER_OPNOTSUPP);
  }
}

}  // namespace

// Returns null on failure without giving a reason. On success the caller owns the archive and must
// close or discard it, which also closes the file.
zip* openZipThroughPlatform(const std::string& path) {
  auto* s = new (std::nothrow) FileSource;
  if (s == nullptr) return nullptr;
  zip_error_init(&s->error);
  s->file =
      kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareRead, kp::Disposition::kOpenExisting);
  if (s->file == kp::kInvalidFile || !kp::fileSize(s->file, &s->size)) {
    if (s->file != kp::kInvalidFile) kp::closeFile(s->file);
    zip_error_fini(&s->error);
    delete s;
    return nullptr;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(command, s, &error);
  if (source == nullptr) {
    // No source exists yet to send the free command, so the state is taken apart by hand.
    kp::closeFile(s->file);
    zip_error_fini(&s->error);
    delete s;
    zip_error_fini(&error);
    return nullptr;
  }
  // From here the source owns the state; a failed open frees the source.
  zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  // A failed open leaves the source with the caller. Freeing it runs ZIP_SOURCE_FREE, so closing
  // the file here as well would close it twice.
  if (archive == nullptr) zip_source_free(source);
  zip_error_fini(&error);
  return archive;
}

}  // namespace kx::upgrader
