// DBASE_Copia: the table and its index files copied into another folder.
//
// The targets are written as temporary files beside them, checked and
// flushed, and only then put in place, so a failed or cut copy never leaves
// an emptied or half-written table at the destination, and a destination
// that is the source folder under another spelling is never emptied.
#include <string>
#include <vector>

#include "connection.h"
#include "copy_commit.h"
#include "export_guard.h"
#include "kx/platform/fs.h"
#include "progress_window.h"

using namespace kx::kxdb;

namespace {

constexpr std::uint32_t kCopyBuffer = 262144;
constexpr int kExclusiveMode = RFOPEN_READ | RFOPEN_WRITE | RFOPEN_DENYREAD | RFOPEN_DENYWRITE;

std::string upper(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  }
  return text;
}

std::string fullFolder(const std::string& folder) {
  std::string full;
  if (!kx::platform::fullPathName(folder.empty() ? "." : folder.c_str(), &full)) return folder;
  if (full.empty() || full.back() != '\\') full += '\\';
  return full;
}

struct CopyJob {
  KXHANDLE source;
  std::string target;
  std::string temporary;
};

// A temporary copy being written; closed when it goes.
class OpenCopy {
 public:
  OpenCopy() = default;
  explicit OpenCopy(KXHANDLE file) : file_(file) {}
  OpenCopy(OpenCopy&& other) noexcept : file_(other.file_) { other.file_ = 0; }
  OpenCopy& operator=(OpenCopy&&) = delete;
  OpenCopy(const OpenCopy&) = delete;
  ~OpenCopy() { close(); }
  KXHANDLE get() const { return file_; }
  bool close() {
    const bool closed = file_ == 0 || FileClose(file_) == 1;
    file_ = 0;
    return closed;
  }

 private:
  KXHANDLE file_ = 0;
};

void cleanUp(const std::vector<CopyJob>& jobs) {
  for (const CopyJob& job : jobs) FileDelete(job.temporary.c_str());
}

// Writes one temporary copy, left open and not yet flushed: the system
// writes the copies back while the next ones are made, and the flushes that
// follow wait for less.
int copyOne(const CopyJob& job, std::vector<std::uint8_t>& buffer, Progress& progress,
            std::vector<OpenCopy>* copies) {
  KXHANDLE out = 0;
  int opened = FileOpenOrCreate(1, &out, job.temporary.c_str(), kExclusiveMode);
  if (opened == RFERR_ACCESS) return DB_ARQUIVO_BLOQUEADO;
  if (opened != 0) return DB_ERRO_GRAVACAO;
  copies->emplace_back(out);
  const std::int32_t size = FileSize(job.source);
  int result = size < 0 || FileSeek(job.source, 0, 0) != 0 ? DB_ERRO_LEITURA : DB_OK;
  std::int64_t copied = 0;
  while (result == DB_OK && copied < size) {
    const auto want =
        static_cast<std::uint32_t>(std::min<std::int64_t>(buffer.size(), size - copied));
    const std::uint32_t got = FileRead(job.source, buffer.data(), want);
    if (got != want) {
      result = DB_ERRO_LEITURA;
      break;
    }
    if (FileWrite(out, buffer.data(), got) != 1) result = DB_ERRO_GRAVACAO;
    copied += got;
    if (result == DB_OK && !progress.step(copied / kCopyBuffer)) result = DB_CANCELADO;
  }
  if (result == DB_OK && FileSize(out) != size) result = DB_ERRO_GRAVACAO;
  return result;
}

// Every copy on its disk and closed before any target is replaced.
int flushCopies(std::vector<OpenCopy>& copies) {
  int result = DB_OK;
  for (OpenCopy& copy : copies) {
    if (result == DB_OK && FileFlush(copy.get()) != 1) result = DB_ERRO_GRAVACAO;
    if (!copy.close() && result == DB_OK) result = DB_ERRO_GRAVACAO;
  }
  return result;
}

int copyTable(Connection& c, const char* destination, void* owner, const char* text) {
  std::string target = destination != nullptr ? destination : "";
  if (upper(target) == upper(c.directory)) return DB_OK;
  if (!target.empty() && target.back() != '\\') target += '\\';
  if (upper(fullFolder(target)) == upper(fullFolder(c.directory))) return DB_OK;
  // The targets by their full names: the list that commits them names the
  // folder that the next open compares with its own.
  target = fullFolder(target);
  int result = flushTable(c);
  if (result != DB_OK) return result;
  std::vector<std::uint8_t> buffer(kCopyBuffer);

  std::vector<CopyJob> jobs;
  jobs.push_back({c.table, filePath(target, c.tableName, ".dat"), ""});
  for (int i = 0; i < kMaxIndexes; ++i) {
    IndexTree* tree = treeOf(c, i);
    if (tree == nullptr) continue;
    if (tree->handle() == 0) return DB_ERRO;
    jobs.push_back({tree->handle(), filePath(target, c.slots[i].name, ".idx"), ""});
  }
  for (CopyJob& job : jobs) job.temporary = job.target + ".$$$";

  std::size_t done = 0;
  {
    std::vector<OpenCopy> copies;
    copies.reserve(jobs.size());
    // A copy shows its window only when given a text for it.
    Progress progress(text != nullptr ? owner : nullptr, text, 0);
    for (; done < jobs.size() && result == DB_OK; ++done) {
      result = copyOne(jobs[done], buffer, progress, &copies);
    }
    if (result == DB_OK) result = flushCopies(copies);
  }
  // A target another program holds cannot be replaced: nothing is.
  for (std::size_t i = 0; result == DB_OK && i < jobs.size(); ++i) {
    KXHANDLE probe = 0;
    int opened = FileOpen(jobs[i].target.c_str(), kExclusiveMode, &probe);
    if (opened == 0) FileClose(probe);
    if (opened == RFERR_ACCESS) result = DB_ARQUIVO_BLOQUEADO;
  }
  if (result == DB_OK) {
    Replacements replacements;
    for (const CopyJob& job : jobs) replacements.emplace_back(job.temporary, job.target);
    const std::string list = commitListFor(jobs[0].target);
    if (!commitReplacements(list, replacements)) {
      // A list written finishes the set at the next open; without one the
      // targets are untouched and the copies go.
      if (FileExists(list.c_str()) != 1) cleanUp(jobs);
      flushTable(c);
      return DB_ERRO_GRAVACAO;
    }
  }
  if (result != DB_OK) {
    for (std::size_t i = 0; i < done; ++i) FileDelete(jobs[i].temporary.c_str());
  }
  int flushed = flushTable(c);
  return result != DB_OK ? result : flushed;
}

}  // namespace

KXDB_API std::int32_t KXDB_CALL DBASE_Copia(CONEXAO conexao, const char* destino, void* dono,
                                            const char* texto) {
  return withTable(conexao, [&](Connection& c) { return copyTable(c, destino, dono, texto); });
}
