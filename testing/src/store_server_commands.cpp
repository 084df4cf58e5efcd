// The loopback store server's commands, carried out on its sandbox folder.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "store_server_internal.h"

namespace kx::testing::store_server {
namespace fs = std::filesystem;

// Assembles the value byte by byte, lowest first, so the host's byte order does not matter: 01 02
// 00 00 gives 513. The bytes are widened to unsigned before the shift, since a high byte shifted
// by 24 would not fit a signed int. A failed read leaves both *v and the position alone.
bool Reader::int32(std::int32_t* v) {
  const std::uint8_t* p = nullptr;
  if (!bytes(4, &p)) return false;
  *v = static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                 std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
  return true;
}
bool Reader::uint16(std::uint16_t* v) {
  const std::uint8_t* p = nullptr;
  if (!bytes(2, &p)) return false;
  *v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
  return true;
}
bool Reader::byte(std::uint8_t* v) {
  const std::uint8_t* p = nullptr;
  if (!bytes(1, &p)) return false;
  *v = p[0];
  return true;
}
// The fixed-size reads all go through here. Comparing n with left() rather than adding it to pos_
// keeps a huge n from overflowing. *p points into the request itself, so it is good only while
// that buffer stays unchanged.
bool Reader::bytes(std::size_t n, const std::uint8_t** p) {
  if (left() < n) return false;
  *p = data_.data() + pos_;
  pos_ += n;
  return true;
}
// Looks for the NUL within the unread bytes only; without one it fails and consumes nothing. An
// empty string takes one byte, its NUL.
bool Reader::text(std::string* s) {
  const auto* begin = data_.data() + pos_;
  const void* nul = std::memchr(begin, 0, left());
  if (nul == nullptr) return false;
  const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - begin);
  s->assign(reinterpret_cast<const char*>(begin), n);
  pos_ += n + 1;
  return true;
}

// Goes through unsigned so that a negative value shifts out as its two's complement: -3 becomes FD
// FF FF FF.
void putInt32(Bytes* out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void putUint16(Bytes* out, std::uint16_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

// Rebuilds the path part by part below the sandbox, taking both slashes as separators and dropping
// empty and "." parts, so "\DATA\.\A.DBF" becomes DATA/A.DBF under the sandbox. *out is set only
// on success.
bool sandboxPath(const std::string& sandbox, const std::string& remote, fs::path* out) {
  fs::path p(sandbox);
  std::string part;
  auto flush = [&]() {
    if (part.empty() || part == ".") return true;
    // A part with a colon is refused as well as "..", because appending a path with a root name
    // such as "C:" can replace everything gathered so far.
    if (part == ".." || part.find(':') != std::string::npos) return false;
    p /= part;
    part.clear();
    return true;
  };
  for (char ch : remote) {
    if (ch == '\\' || ch == '/') {
      if (!flush()) return false;
      // Needed for a "." part, which flush accepts without clearing.
      part.clear();
    } else {
      part += ch;
    }
  }
  if (!flush()) return false;
  *out = p;
  return true;
}

namespace {

// Results the open command reports in place of 0.
constexpr std::int32_t kNotFound = -3;
constexpr std::int32_t kAccess = -2;
constexpr std::int32_t kGeneric = -1;
constexpr int kMaxOpen = 200;

bool has(const StoreFaultRule* f, StoreFault kind) { return f != nullptr && f->fault == kind; }

std::FILE* fileOf(StoreServer::Connection* c, std::int32_t handle) {
  auto it = c->files.find(handle);
  return it == c->files.end() ? nullptr : it->second.file;
}

// Matches without regard to case. A star first tries to stand for nothing, then swallows one
// character and tries again. The dot in a mask is an ordinary character, so "*.*" does not match a
// name without one.
bool wildcard(const char* p, const char* n) {
  if (*p == '\0') return *n == '\0';
  if (*p == '*') return wildcard(p + 1, n) || (*n != '\0' && wildcard(p, n + 1));
  if (*n == '\0') return false;
  if (*p != '?' &&
      std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
    return false;
  return wildcard(p + 1, n + 1);
}

// Writes 14 bytes: day, month, year, hour, minute, second and millisecond, 16 bits each, in UTC.
// timeFrom reads the same order, so the two must change together.
void putTime(Bytes* out, fs::file_time_type t) {
  using namespace std::chrono;
  const auto sys = time_point_cast<milliseconds>(file_clock::to_sys(t));
  // floor rounds towards the past, which keeps the time of day from going negative for dates
  // before 1970.
  const auto day = floor<days>(sys);
  const year_month_day ymd{day};
  const hh_mm_ss<milliseconds> hms{sys - day};
  putUint16(out, static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day())));
  putUint16(out, static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month())));
  putUint16(out, static_cast<std::uint16_t>(static_cast<int>(ymd.year())));
  putUint16(out, static_cast<std::uint16_t>(hms.hours().count()));
  putUint16(out, static_cast<std::uint16_t>(hms.minutes().count()));
  putUint16(out, static_cast<std::uint16_t>(hms.seconds().count()));
  putUint16(out, static_cast<std::uint16_t>(hms.subseconds().count()));
}

// p must hold 14 bytes. Field i sits at offset 2 * i: E8 07 at offset 4 is field 2, the year 2024.
fs::file_time_type timeFrom(const std::uint8_t* p) {
  using namespace std::chrono;
  auto f = [&](int i) { return static_cast<unsigned>(p[2 * i] | p[2 * i + 1] << 8); };
  const sys_days day{year{static_cast<int>(f(2))} / month{f(1)} / f(0)};
  const auto sys = day + hours{f(3)} + minutes{f(4)} + seconds{f(5)} + milliseconds{f(6)};
  return file_clock::from_sys(sys);
}

// Builds one fixed record of 158 bytes: 128 for the name, 4 + 4 for the size, 4 for the
// attributes, 14 for the time and 4 zero bytes. The name comes first, which the sort in find first
// relies on.
std::vector<std::uint8_t> findEntry(const fs::directory_entry& e, bool withoutNul) {
  Bytes out(128, 0);
  const std::string name = e.path().filename().string();
  // Copies at most 127 bytes, so a long name is cut and the zero-filled field still ends in a NUL.
  std::memcpy(out.data(), name.data(), std::min<std::size_t>(name.size(), 127));
  if (withoutNul) std::fill(out.begin() + static_cast<long>(name.size()), out.end(), 'x');
  std::error_code ec;
  const bool dir = e.is_directory(ec);
  const std::uint64_t size = dir ? 0 : e.file_size(ec);
  // The size goes out in two halves, low one first: 5368709120 bytes is 0x40000000, then 1.
  putInt32(&out, static_cast<std::int32_t>(size & 0xFFFFFFFFu));
  putInt32(&out, static_cast<std::int32_t>(size >> 32));
  putInt32(&out, dir ? 0x10 : 0x20);
  putTime(&out, e.last_write_time(ec));
  putInt32(&out, 0);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

// Appends the next entries of a search and moves its position past them. With 250 entries and
// batches of 202, the calls yield 202, then 48, then none. An unknown handle is answered like a
// search that has run out.
void findBatch(StoreServer::Connection* c, std::int32_t handle, int most,
               const StoreFaultRule* fault, bool shortWhenEmpty, Bytes* out) {
  auto it = c->searches.find(handle);
  std::size_t count = 0;
  if (it != c->searches.end()) {
    auto& s = it->second;
    count = std::min<std::size_t>(static_cast<std::size_t>(most), s.entries.size() - s.position);
  }
  // The fault raises just the announced number; the entries that follow are still the real count.
  const std::size_t announced = count + (has(fault, StoreFault::kCountExtra) ? fault->value : 0);
  out->push_back(count > 0 ? 1 : 0);
  putInt32(out, handle);
  putUint16(out, static_cast<std::uint16_t>(announced));
  // An empty batch is 7 bytes long in the short form and 9 otherwise.
  if (count == 0 && shortWhenEmpty) return;
  putUint16(out, 0);
  if (count == 0) return;
  // A count above zero means the handle was found, so the iterator can be dereferenced here.
  auto& s = it->second;
  for (std::size_t i = 0; i < count; ++i) {
    auto& e = s.entries[s.position++];
    out->insert(out->end(), e.begin(), e.end());
  }
}

std::string lowered(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Scans the file line by line, remembering the section it is in; names are compared without case
// or surrounding blanks, and the first match wins. A file that cannot be opened yields no lines
// and so counts as key not found.
bool profileGet(const fs::path& file, const std::string& section, const std::string& key,
                std::string* value) {
  std::ifstream in(file);
  std::string line, current;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (!line.empty() && line[0] == '[') {
      // For "[Main]" the bracket is at 5, so 4 characters are taken. Without a closing bracket the
      // length is huge and substr takes the rest of the line.
      current = lowered(trimmed(line.substr(1, line.find(']') - 1)));
    } else if (current == lowered(section)) {
      const auto eq = line.find('=');
      if (eq != std::string::npos && lowered(trimmed(line.substr(0, eq))) == lowered(key)) {
        *value = trimmed(line.substr(eq + 1));
        return true;
      }
    }
  }
  return false;
}

// Loads the whole file, changes or adds one line in memory, then writes everything back. insertAt
// is where a new line would go: the end of the file unless the scan finds a better place.
bool profilePut(const fs::path& file, const std::string& section, const std::string& key,
                const std::string& value) {
  std::vector<std::string> lines;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  std::string current;
  bool sectionSeen = false;
  std::size_t insertAt = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string t = trimmed(lines[i]);
    if (!t.empty() && t[0] == '[') {
      // Another header ends the wanted section, so a new key belongs just before it. Adding z to
      // [A] in "[A]", "x=1", "[B]" inserts at index 2.
      if (current == lowered(section)) insertAt = i;
      current = lowered(trimmed(t.substr(1, t.find(']') - 1)));
      if (current == lowered(section)) sectionSeen = true;
      continue;
    }
    const auto eq = t.find('=');
    if (current == lowered(section) && eq != std::string::npos &&
        lowered(trimmed(t.substr(0, eq))) == lowered(key)) {
      lines[i] = key + "=" + value;
      // Marks the key as replaced in place, so nothing is inserted below.
      insertAt = std::string::npos;
      break;
    }
  }
  if (insertAt != std::string::npos) {
    // With no such section, its header is appended first and the index moved behind it.
    if (!sectionSeen) {
      lines.push_back("[" + section + "]");
      insertAt = lines.size();
    }
    lines.insert(lines.begin() + static_cast<long>(insertAt), key + "=" + value);
  }
  std::ofstream out(file, std::ios::trunc);
  for (const auto& l : lines) out << l << "\r\n";
  return static_cast<bool>(out);
}

}  // namespace

// Lowers the counter once per file, the counterpart of the increment in open. Emptying the maps
// afterwards makes a second call harmless, as no file is closed twice.
void release(StoreServer::Connection* c, std::atomic<int>* openFiles) {
  for (auto& [handle, f] : c->files) {
    std::fclose(f.file);
    --*openFiles;
  }
  c->files.clear();
  c->searches.clear();
}

// Decodes the arguments from c->request in wire order and leaves the answer in c->outcome.
// Malformed arguments, unknown file handles and unknown commands give status 1 with no data; a
// failure in the file system is mostly told inside the data with status 0. The request must stay
// unchanged until this returns, because the reader refers to it.
void execute(const std::string& sandbox, StoreServer::Connection* c, std::uint16_t command,
             const StoreFaultRule* fault, const Options& options, std::atomic<int>* openFiles) {
  const int findBatchEntries = options.findBatchEntries;
  Outcome& o = c->outcome;
  o.data.clear();
  o.status = 0;
  Reader r(c->request);
  auto bad = [&]() {
    o.data.clear();
    o.status = 1;
  };
  auto answerByte = [&](bool ok) { o.data.push_back(ok ? 1 : 0); };
  // Consumes one string and maps it into the sandbox. Callers cannot tell a missing NUL from a
  // refused path; both come back false.
  auto path = [&](fs::path* p) {
    std::string remote;
    return r.text(&remote) && sandboxPath(sandbox, remote, p);
  };
  std::error_code ec;
  switch (command) {
    case 1: {  // hello
      // sizeof counts the terminating NUL, so the greeting is 8 bytes.
      static const char kGreeting[] = "KXSRV 1";
      o.data.assign(kGreeting, kGreeting + sizeof kGreeting);
      return;
    }
    case 2:  // good-bye
      return;
    // Mode -1 creates or empties the file. Otherwise the file must exist, and the lowest bit of
    // the mode chooses between reading and writing (1) and reading alone (0).
    case 3: {  // open
      std::int32_t mode = 0;
      fs::path p;
      if (!r.int32(&mode)) return bad();
      std::int32_t result = 0;
      std::FILE* f = nullptr;
      // Unlike in the other commands, a refused path is an ordinary answer here, not status 1.
      if (!path(&p)) {
        result = kAccess;
      } else if (c->files.size() >= kMaxOpen) {
        result = kGeneric;
      } else if (fs::is_directory(p, ec)) {
        result = kAccess;
      } else if (mode == -1) {
        f = std::fopen(p.string().c_str(), "w+b");
        // A failed create is "not found" when the folder is missing and "access" when it is there.
        if (f == nullptr) result = fs::exists(p.parent_path(), ec) ? kAccess : kNotFound;
      } else if (!fs::exists(p, ec)) {
        result = kNotFound;
      } else {
        f = std::fopen(p.string().c_str(), (mode & 1) != 0 ? "r+b" : "rb");
        if (f == nullptr) result = kAccess;
      }
      std::int32_t handle = 0;
      if (f != nullptr) {
        // Numbers start at 1 and a closed one is not handed out again, which leaves 0 to mean that
        // no file was opened.
        handle = c->nextHandle++;
        c->files[handle] = StoreServer::Connection::OpenFile{f, p};
        ++*openFiles;
      }
      // The faults alter what the client is told, not what happened: an opened file stays in the
      // map and is closed by release.
      putInt32(&o.data, has(fault, StoreFault::kOpenResult) ? fault->value : result);
      putInt32(&o.data, has(fault, StoreFault::kZeroHandle) ? 0 : handle);
      return;
    }
    case 4: {  // close
      std::int32_t h = 0;
      if (!r.int32(&h)) return bad();
      auto it = c->files.find(h);
      if (it == c->files.end()) return bad();
      std::fclose(it->second.file);
      c->files.erase(it);
      --*openFiles;
      return;
    }
    case 5: {  // read
      std::int32_t h = 0, n = 0;
      if (!r.int32(&h) || !r.int32(&n) || n < 0) return bad();
      std::FILE* f = fileOf(c, h);
      if (f == nullptr) return bad();
      // C demands a positioning call between writing and reading on the same stream; this one does
      // not move the position.
      std::fseek(f, 0, SEEK_CUR);
      // Room is made for the 4-byte count and n bytes, so fread fills the answer directly. Asked
      // for 100 with 30 left, the buffer goes from 104 to 34 bytes and the count says 30.
      o.data.resize(4 + static_cast<std::size_t>(n));
      const std::size_t got =
          options.skipFileData ? static_cast<std::size_t>(n)
                               : std::fread(o.data.data() + 4, 1, static_cast<std::size_t>(n), f);
      o.data.resize(4 + got);
      const std::int32_t extra = has(fault, StoreFault::kCountExtra) ? fault->value : 0;
      // The count is filled in last, once the real number is known. An injected extra changes the
      // count but not the data sent.
      const auto count = static_cast<std::uint32_t>(static_cast<std::int32_t>(got) + extra);
      for (int i = 0; i < 4; ++i)
        o.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
      return;
    }
    case 6: {  // write
      std::int32_t h = 0, n = 0;
      const std::uint8_t* bytes = nullptr;
      if (!r.int32(&h) || !r.int32(&n) || n < 0 || !r.bytes(static_cast<std::size_t>(n), &bytes))
        return bad();
      std::FILE* f = fileOf(c, h);
      if (f == nullptr) return bad();
      std::fseek(f, 0, SEEK_CUR);
      // With the fail-after-data fault, the first bytes really reach the file while the answer
      // reports failure, provided the fault's value is below n.
      std::size_t take = static_cast<std::size_t>(n);
      if (has(fault, StoreFault::kFailAfterData))
        take = std::min(take, static_cast<std::size_t>(fault->value));
      // Remembered so that the size command can include bytes that never reached the disk.
      if (options.skipFileData) c->files[h].skipped += static_cast<std::int64_t>(take);
      const bool ok = (options.skipFileData ? take : std::fwrite(bytes, 1, take, f)) ==
                      static_cast<std::size_t>(n);
      // This fault replaces the answer byte after the write has been carried out.
      if (has(fault, StoreFault::kWriteAnswer)) {
        o.data.push_back(static_cast<std::uint8_t>(fault->value));
      } else {
        answerByte(ok);
      }
      return;
    }
    case 7: {  // seek
      std::int32_t h = 0, d = 0;
      std::uint8_t method = 0;
      if (!r.int32(&h) || !r.int32(&d) || !r.byte(&method)) return bad();
      std::FILE* f = fileOf(c, h);
      if (f == nullptr) return bad();
      const int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
      putInt32(&o.data,
               std::fseek(f, d, whence) == 0 ? static_cast<std::int32_t>(std::ftell(f)) : -1);
      return;
    }
    case 8: {  // tell
      std::int32_t h = 0;
      if (!r.int32(&h)) return bad();
      std::FILE* f = fileOf(c, h);
      if (f == nullptr) return bad();
      putInt32(&o.data, static_cast<std::int32_t>(std::ftell(f)));
      return;
    }
    case 9: {  // size
      std::int32_t h = 0;
      if (!r.int32(&h)) return bad();
      auto it = c->files.find(h);
      if (it == c->files.end()) return bad();
      // Buffered writes must reach the disk first, or file_size would miss them. With 100 bytes on
      // disk and 50 skipped, the answer is 150.
      std::fflush(it->second.file);
      const auto size = fs::file_size(it->second.path, ec);
      putInt32(&o.data, ec ? -1 : static_cast<std::int32_t>(size + it->second.skipped));
      return;
    }
    case 10: {  // truncate
      std::int32_t h = 0, pos = 0;
      if (!r.int32(&h) || !r.int32(&pos)) return bad();
      auto it = c->files.find(h);
      if (it == c->files.end()) return bad();
      // Flushed before the resize, since data still buffered could otherwise land beyond the new
      // end later.
      std::fflush(it->second.file);
      fs::resize_file(it->second.path, static_cast<std::uintmax_t>(pos < 0 ? 0 : pos), ec);
      std::fseek(it->second.file, pos, SEEK_SET);
      answerByte(pos >= 0 && !ec);
      return;
    }
    case 11: {  // flush
      std::int32_t h = 0;
      if (!r.int32(&h)) return bad();
      std::FILE* f = fileOf(c, h);
      if (f == nullptr) return bad();
      std::fflush(f);
      return;
    }
    case 12: {  // delete
      fs::path p;
      if (!path(&p)) return bad();
      // Folders are turned away here; command 18 removes them.
      answerByte(fs::is_regular_file(p, ec) && fs::remove(p, ec));
      return;
    }
    case 13:    // rename
    case 16: {  // copy
      fs::path from, to;
      if (!path(&from) || !path(&to)) return bad();
      bool ok = fs::is_regular_file(from, ec);
      if (ok && command == 13) {
        // By default an existing target blocks a rename; with renameReplaces only a folder does. A
        // copy has no such check and replaces an existing file.
        ok = options.renameReplaces ? !fs::is_directory(to, ec) : !fs::exists(to, ec);
        if (ok) fs::rename(from, to, ec);
      } else if (ok) {
        // Copied beside the target and put in place whole.
        fs::path temp = to;
        temp += ".srv$";
        ok = fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
        if (ok) fs::rename(temp, to, ec);
      }
      answerByte(ok && !ec);
      return;
    }
    case 14: {  // get time
      std::int32_t h = 0;
      if (!r.int32(&h)) return bad();
      auto it = c->files.find(h);
      if (it == c->files.end()) return bad();
      std::fflush(it->second.file);
      const auto t = fs::last_write_time(it->second.path, ec);
      answerByte(!ec);
      // The time is sent even on failure, so the answer is 15 bytes either way.
      putTime(&o.data, ec ? fs::file_time_type{} : t);
      return;
    }
    case 15: {  // set time
      const std::uint8_t* t = nullptr;
      fs::path p;
      if (!r.bytes(14, &t) || !path(&p)) return bad();
      fs::last_write_time(p, timeFrom(t), ec);
      answerByte(!ec);
      return;
    }
    case 17:
    case 18: {  // make / remove a folder
      fs::path p;
      if (!path(&p)) return bad();
      // Creating a folder that already exists answers 0, as create_directory reports true only for
      // a new one.
      answerByte(command == 17 ? fs::create_directory(p, ec)
                               : fs::is_directory(p, ec) && fs::remove(p, ec));
      return;
    }
    case 19: {  // find first
      std::int32_t flags = 0;
      std::uint16_t most = 0;
      std::string pattern;
      fs::path p;
      if (!r.int32(&flags) || !r.uint16(&most) || !r.text(&pattern) ||
          !sandboxPath(sandbox, pattern, &p))
        return bad();
      StoreServer::Connection::Search search;
      // The last part of the pattern is the mask and the rest the folder: "DATA\*.DBF" lists DATA
      // with "*.DBF".
      const std::string mask = p.filename().string();
      // A missing folder sets ec and gives an empty loop, so the client still gets a handle, with
      // no entries. The listing is taken once; later changes to the folder do not show in find
      // next.
      for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
        if (wildcard(mask.c_str(), e.path().filename().string().c_str()))
          search.entries.push_back(findEntry(e, has(fault, StoreFault::kNameWithoutNul)));
      }
      // Directory order is unspecified. Sorting the raw records orders them by name bytes,
      // capitals before small letters, and makes answers repeatable.
      std::sort(search.entries.begin(), search.entries.end());
      const std::int32_t handle = c->nextSearch++;
      c->searches[handle] = std::move(search);
      findBatch(c, handle, std::min<int>(most, findBatchEntries), fault, options.shortEmptyBatch,
                &o.data);
      return;
    }
    case 20: {  // find next
      std::int32_t h = 0;
      if (!r.int32(&h)) return bad();
      // The client's own limit from find first is not kept; later batches use the server's size.
      findBatch(c, h, findBatchEntries, fault, options.shortEmptyBatch, &o.data);
      return;
    }
    case 21: {  // find close
      std::int32_t h = 0;
      if (!r.int32(&h)) return bad();
      // An unknown search handle is no error, unlike closing an unknown file.
      c->searches.erase(h);
      return;
    }
    case 22: {  // exists
      fs::path p;
      if (!path(&p)) return bad();
      answerByte(fs::exists(p, ec));
      return;
    }
    case 23: {  // profile read
      std::uint16_t room = 0;
      std::string section, key, def;
      fs::path p;
      // The room counts the closing NUL, so zero is refused; room - 1u would wrap below. With a
      // room of 5, "ABCDEF" is sent as "ABCD" and a NUL.
      if (!r.uint16(&room) || !r.text(&section) || !r.text(&key) || !r.text(&def) || !path(&p) ||
          room == 0)
        return bad();
      std::string value;
      if (!profileGet(p, section, key, &value)) value = def;
      if (value.size() > room - 1u) value.resize(room - 1u);
      o.data.assign(value.begin(), value.end());
      if (!has(fault, StoreFault::kNameWithoutNul)) o.data.push_back(0);
      return;
    }
    case 24: {  // profile write
      std::string section, key, value;
      fs::path p;
      if (!r.text(&section) || !r.text(&key) || !r.text(&value) || !path(&p)) return bad();
      // The answer is a 32-bit 1 or 0, not the single byte other commands use.
      putInt32(&o.data, profilePut(p, section, key, value) ? 1 : 0);
      return;
    }
    default:
      return bad();
  }
}

}  // namespace kx::testing::store_server
