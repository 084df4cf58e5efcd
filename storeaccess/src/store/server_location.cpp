#include "server_location.h"

#include <cstdio>
#include <cstring>

namespace kx::store {
namespace {
constexpr char kClientVersion[] = "2.00N6";

void EncodeTime(const RFFILETIME& t, std::uint8_t* out) {
  const std::uint16_t f[7] = {t.day, t.month, t.year, t.hour, t.minute, t.second, t.milliseconds};
  for (int i = 0; i < 7; ++i) PutUint16(out + 2 * i, f[i]);
}

}  // namespace

ServerTimeouts& Timeouts() {
  static ServerTimeouts timeouts;
  return timeouts;
}

ServerLocation::ServerLocation() {
  std::memset(static_cast<CKXRF_BASE*>(this), 0, sizeof(CKXRF_BASE));
}

ServerLocation::~ServerLocation() {
  Disconnect();
  socket_.Close();
}

std::int32_t ServerLocation::Run(std::uint16_t command, const void* fixed, std::int32_t fixedLength,
                                 const void* bulk, std::int32_t bulkLength, void* answer,
                                 std::int32_t room, void* into, std::int32_t intoRoom) {
  channel_.SetTimeouts(Timeouts().answerMs, Timeouts().sendMs);
  KxtsRequest request;
  request.command = command;
  request.fixed = fixed;
  request.fixedLength = fixedLength;
  request.bulk = bulk;
  request.bulkLength = bulkLength;
  KxtsAnswer a;
  a.fixed = answer;
  a.fixedRoom = room;
  a.bulk = into;
  a.bulkRoom = intoRoom;
  if (channel_.Exchange(request, &a, 0) == 0) return -1;
  return a.received;
}

void ServerLocation::Inconsistent() { socket_.Close(); }

bool ServerLocation::RemotePath(const char* path, char* remote) const {
  if (path == nullptr) {
    remote[0] = '\0';
    return true;
  }
  char host[128];
  std::int32_t port = 0;
  if (SplitServerPath(path, host, &port, remote)) return true;
  if (std::strlen(path) > 127) return false;
  std::strcpy(remote, path);
  return true;
}

bool ServerLocation::InThisLocation(const char* path) const {
  char host[128], remote[128];
  std::int32_t port = 0;
  return path != nullptr && SplitServerPath(path, host, &port, remote) && port == Address.Port &&
         SameHost(host, Address.Host);
}

bool ServerLocation::AppendPath(const char* path) {
  char remote[128];
  return RemotePath(path, remote) && payload_.AppendString(remote) != 0;
}

std::int32_t ServerLocation::Remote(RFHANDLE id) const {
  for (const OpenFile& f : files_) {
    if (f.id == id) return f.remote;
  }
  return 0;
}

void ServerLocation::DropConnectionState() {
  files_.clear();
  finds_.clear();
}

std::int32_t ServerLocation::SetLocation(const char* path, std::uint32_t clientWord,
                                         std::uint32_t clientByte) {
  char host[128], remote[128];
  std::int32_t port = 0;
  if (path == nullptr || !SplitServerPath(path, host, &port, remote)) return 0;
  std::memcpy(Address.Path, remote, sizeof Address.Path);
  std::memcpy(Address.Host, host, sizeof Address.Host);
  Address.Port = port;
  Address.ClientWord = static_cast<std::uint16_t>(clientWord);
  Address.ClientByte = static_cast<std::uint8_t>(clientByte);
  Address.Kind = RFKIND_SERVER;
  return 1;
}

std::int32_t ServerLocation::Connect() {
  Disconnect();
  socket_.SetConnectTimeout(Timeouts().connectMs);
  if (channel_.Connect(Address.Host, Address.Port) == 0) return 0;
  // Handles and searches of an earlier connection mean nothing on this one.
  DropConnectionState();
  std::uint8_t hello[29] = {};
  hello[0] = Address.ClientByte;
  PutUint16(hello + 1, Address.ClientWord);
  std::memcpy(hello + 3, kClientVersion, sizeof kClientVersion - 1);
  std::uint8_t answer[22];
  if (Run(RFCMD_HELLO, hello, sizeof hello, nullptr, 0, answer, sizeof answer) < 0) {
    socket_.Close();
    Disconnect();
    return 0;
  }
  SettleCopies();
  return IsConnected(1);
}

std::int32_t ServerLocation::Disconnect() {
  if (Connected) {
    std::uint8_t bye[3];
    bye[0] = Address.ClientByte;
    PutUint16(bye + 1, Address.ClientWord);
    Run(RFCMD_BYE, bye, sizeof bye, nullptr, 0, nullptr, 0);
  }
  DropConnectionState();
  Connected = 0;
  return 1;
}

std::int32_t ServerLocation::IsConnected(std::int32_t refresh) {
  if (refresh) Connected = socket_.IsConnected() ? 1 : 0;
  return Connected;
}

std::uint32_t ServerLocation::GetProfileString(const char* section, const char* key,
                                               const char* def, char* output, std::uint32_t size,
                                               const char* file) {
  if (output == nullptr || size == 0) return 0;
  const std::uint16_t room = size > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(size);
  payload_.Reset();
  bool built = payload_.AppendShort(room) && payload_.AppendString(section) &&
               payload_.AppendString(key) && payload_.AppendString(def) && AppendPath(file);
  if (built) {
    const std::int32_t got = Run(RFCMD_PROFGET, nullptr, 0, payload_.Data(),
                                 static_cast<std::int32_t>(payload_.Length()), output, room);
    // The value must end inside what came; otherwise it is no value at all.
    if (got > 0 && std::memchr(output, 0, static_cast<std::size_t>(got)) != nullptr)
      return static_cast<std::uint32_t>(std::strlen(output));
    if (got >= 0) Inconsistent();
  }
  std::snprintf(output, size, "%s", def != nullptr ? def : "");
  return static_cast<std::uint32_t>(std::strlen(output));
}

std::int32_t ServerLocation::WriteProfileString(const char* section, const char* key,
                                                const char* value, const char* file) {
  payload_.Reset();
  if (!(payload_.AppendString(section) && payload_.AppendString(key) &&
        payload_.AppendString(value) && AppendPath(file)))
    return 0;
  std::uint8_t answer[4];
  const std::int32_t got = Run(RFCMD_PROFPUT, nullptr, 0, payload_.Data(),
                               static_cast<std::int32_t>(payload_.Length()), answer, 4);
  if (got == 4) return GetInt32(answer);
  if (got >= 0) Inconsistent();
  return 0;
}

std::int32_t ServerLocation::PathCommand(std::uint16_t command, const char* path) {
  payload_.Reset();
  if (!AppendPath(path)) return 0;
  std::uint8_t answer[1];
  const std::int32_t got = Run(command, nullptr, 0, payload_.Data(),
                               static_cast<std::int32_t>(payload_.Length()), answer, 1);
  if (got == 1) return answer[0];
  if (got >= 0) Inconsistent();
  return 0;
}

std::int32_t ServerLocation::TwoPathCommand(std::uint16_t command, const char* first,
                                            const char* second) {
  // Both names must be on this server: another host's path, or a local one,
  // sent as it is would name a file here.
  if (!InThisLocation(first) || !InThisLocation(second)) return 0;
  payload_.Reset();
  if (!AppendPath(first) || !AppendPath(second)) return 0;
  std::uint8_t answer[1];
  const std::int32_t got = Run(command, nullptr, 0, payload_.Data(),
                               static_cast<std::int32_t>(payload_.Length()), answer, 1);
  if (got == 1) return answer[0];
  if (got >= 0) Inconsistent();
  return 0;
}

std::int32_t ServerLocation::Open(const char* path, std::int32_t mode, RFHANDLE* handle) {
  std::uint8_t head[4];
  PutInt32(head, mode);
  payload_.Reset();
  if (!payload_.Append(head, 4) || !AppendPath(path)) return RFERR_GENERIC;
  std::uint8_t answer[8];
  const std::int32_t got = Run(RFCMD_OPEN, nullptr, 0, payload_.Data(),
                               static_cast<std::int32_t>(payload_.Length()), answer, 8);
  if (got < 0) return RFERR_GENERIC;
  const std::int32_t result = GetInt32(answer);
  const std::int32_t remote = GetInt32(answer + 4);
  // A success without a usable handle: the server is not in step with us.
  if (got != 8 || (result == 0 && remote == 0)) {
    Inconsistent();
    return RFERR_GENERIC;
  }
  // The server's own answer, whatever it is, tells the caller why.
  if (result != 0) return result;
  const RFHANDLE id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  files_.push_back(OpenFile{id, remote});
  if (handle != nullptr) *handle = id;
  return 0;
}

std::int32_t ServerLocation::Close(RFHANDLE handle) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0) return 0;
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (it->id == handle) {
      files_.erase(it);
      break;
    }
  }
  std::uint8_t request[4];
  PutInt32(request, remote);
  return Run(RFCMD_CLOSE, request, 4, nullptr, 0, nullptr, 0) >= 0 ? 1 : 0;
}

std::int32_t ServerLocation::Write(RFHANDLE handle, const void* data, std::int32_t length) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0 || length < 0 || (data == nullptr && length > 0)) return 0;
  std::uint8_t head[8];
  PutInt32(head, remote);
  PutInt32(head + 4, length);
  std::uint8_t answer[1];
  const std::int32_t got = Run(RFCMD_WRITE, head, 8, data, length, answer, 1);
  if (got == 1) return answer[0] == 1 ? 1 : 0;
  if (got >= 0) Inconsistent();
  return 0;
}

std::int32_t ServerLocation::Read(RFHANDLE handle, void* buffer, std::int32_t length) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0 || length < 0 || (buffer == nullptr && length > 0)) return -1;
  std::uint8_t request[8];
  PutInt32(request, remote);
  PutInt32(request + 4, length);
  std::uint8_t count[4];
  // The data goes straight to the caller; its room bounds what is read.
  const std::int32_t got = Run(RFCMD_READ, request, 8, nullptr, 0, count, 4, buffer, length);
  if (got < 0) return -1;
  if (got < 4) {
    Inconsistent();
    return -1;
  }
  const std::int32_t n = GetInt32(count);
  if (n < 0) {
    if (got != 4) Inconsistent();
    return got == 4 ? n : -1;
  }
  if (n > length || got - 4 != n) {
    Inconsistent();
    return -1;
  }
  return n;
}

std::int32_t ServerLocation::Seek(RFHANDLE handle, std::int32_t distance, std::int32_t method) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0) return -1;
  std::uint8_t request[9];
  PutInt32(request, remote);
  PutInt32(request + 4, distance);
  request[8] = static_cast<std::uint8_t>(method);
  std::uint8_t answer[4];
  const std::int32_t got = Run(RFCMD_SEEK, request, 9, nullptr, 0, answer, 4);
  if (got == 4) return GetInt32(answer);
  if (got >= 0) Inconsistent();
  return -1;
}

std::int32_t ServerLocation::HandleInt(std::uint16_t command, RFHANDLE handle) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0) return -1;
  std::uint8_t request[4];
  PutInt32(request, remote);
  std::uint8_t answer[4];
  const std::int32_t got = Run(command, request, 4, nullptr, 0, answer, 4);
  if (got == 4) return GetInt32(answer);
  if (got >= 0) Inconsistent();
  return -1;
}

std::int32_t ServerLocation::Truncate(RFHANDLE handle, std::int32_t position) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0) return 0;
  std::uint8_t request[8];
  PutInt32(request, remote);
  PutInt32(request + 4, position);
  std::uint8_t answer[1];
  const std::int32_t got = Run(RFCMD_TRUNCATE, request, 8, nullptr, 0, answer, 1);
  if (got == 1) return answer[0];
  if (got >= 0) Inconsistent();
  return 0;
}

std::int32_t ServerLocation::Flush(RFHANDLE handle) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0) return 0;
  std::uint8_t request[4];
  PutInt32(request, remote);
  return Run(RFCMD_FLUSH, request, 4, nullptr, 0, nullptr, 0) >= 0 ? 1 : 0;
}

std::int32_t ServerLocation::GetTime(RFHANDLE handle, RFFILETIME* time) {
  const std::int32_t remote = Remote(handle);
  if (remote == 0) return 0;
  std::uint8_t request[4];
  PutInt32(request, remote);
  std::uint8_t answer[15];
  const std::int32_t got = Run(RFCMD_GETTIME, request, 4, nullptr, 0, answer, 15);
  if (got != 15) {
    if (got >= 0) Inconsistent();
    return 0;
  }
  if (answer[0] == 0) return 0;
  if (time != nullptr) {
    std::uint16_t t[7];
    for (int i = 0; i < 7; ++i) t[i] = GetUint16(answer + 1 + 2 * i);
    *time = RFFILETIME{t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
  }
  return answer[0];
}

std::int32_t ServerLocation::SetTime(const char* path, const RFFILETIME* time) {
  if (time == nullptr) return 0;
  std::uint8_t encoded[14];
  EncodeTime(*time, encoded);
  payload_.Reset();
  if (!payload_.Append(encoded, 14) || !AppendPath(path)) return 0;
  std::uint8_t answer[1];
  const std::int32_t got = Run(RFCMD_SETTIME, nullptr, 0, payload_.Data(),
                               static_cast<std::int32_t>(payload_.Length()), answer, 1);
  if (got == 1) return answer[0];
  if (got >= 0) Inconsistent();
  return 0;
}

}  // namespace kx::store
