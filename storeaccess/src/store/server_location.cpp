// CKXRF_KXTS: the location of kxts:// paths. Every operation is one command
// to the store server; every answer is checked against its layout before a
// byte of it reaches the caller.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "kx/storeaccess/buffer.h"
#include "kx/storeaccess/kxts_channel.h"
#include "locations.h"

namespace {

struct ServerTimeouts {
  std::uint32_t connectMs = 10000;
  std::uint32_t answerMs = 30000;
  std::uint32_t sendMs = 10000;
};
ServerTimeouts timeouts;

constexpr int kMaxSearches = 100;
constexpr char kClientVersion[] = "2.00N6";

// A remote search: the last batch the server sent and how far it was read.
struct FindBatch {
  std::uint32_t id = 0;  // what the caller's record names it by
  std::uint16_t position = 0;
  std::int32_t received = 0;
  std::uint8_t data[kFindBatchRoom] = {};

  bool ok() const { return data[0] != 0; }
  std::int32_t findHandle() const { return GetInt32(data + 1); }
  std::uint16_t count() const { return GetUint16(data + 5); }
};

// A batch is taken only when every entry it announces came whole and each
// name ends inside its field.
bool BatchConsistent(const FindBatch& b) {
  if (b.received < static_cast<std::int32_t>(kFindBatchHead)) return false;
  const std::uint16_t count = b.count();
  if (count > kFindBatchEntries) return false;
  if (kFindBatchHead + kFindEntrySize * count > static_cast<std::size_t>(b.received)) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t* name = b.data + kFindBatchHead + kFindEntrySize * i;
    if (std::memchr(name, 0, 128) == nullptr) return false;
  }
  return true;
}

void DecodeEntry(const std::uint8_t* e, RFFINDDATA* out) {
  std::memcpy(out->name, e, 128);
  out->sizeLow = static_cast<std::uint32_t>(GetInt32(e + 128));
  out->sizeHigh = static_cast<std::uint32_t>(GetInt32(e + 132));
  out->attributes = static_cast<std::uint32_t>(GetInt32(e + 136));
  std::uint16_t t[7];
  for (int i = 0; i < 7; ++i) t[i] = GetUint16(e + 140 + 2 * i);
  out->lastWrite = RFFILETIME{t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
}

void EncodeTime(const RFFILETIME& t, std::uint8_t* out) {
  const std::uint16_t f[7] = {t.day, t.month, t.year, t.hour, t.minute, t.second, t.milliseconds};
  for (int i = 0; i < 7; ++i) PutUint16(out + 2 * i, f[i]);
}

class ServerLocation : public CKXRF_BASE {
 public:
  ServerLocation();
  ~ServerLocation();

  std::int32_t SetLocation(const char* path, std::uint32_t clientWord, std::uint32_t clientByte);
  std::int32_t Connect();
  std::int32_t Disconnect();
  std::int32_t IsConnected(std::int32_t refresh);
  std::int32_t LastStatus() { return channel_.GetStatus(); }
  std::uint32_t GetProfileString(const char* section, const char* key, const char* def,
                                 char* output, std::uint32_t size, const char* file);
  std::int32_t WriteProfileString(const char* section, const char* key, const char* value,
                                  const char* file);
  std::int32_t PathCommand(std::uint16_t command, const char* path);
  std::int32_t TwoPathCommand(std::uint16_t command, const char* first, const char* second);
  std::int32_t FindFirst(const char* pattern, std::int32_t flags, RFFINDDATA* data);
  std::int32_t FindNext(RFFINDDATA* data);
  std::int32_t FindClose(RFFINDDATA* data);
  std::int32_t Open(const char* path, std::int32_t mode, RFHANDLE* handle);
  std::int32_t Close(RFHANDLE handle);
  std::int32_t Write(RFHANDLE handle, const void* data, std::int32_t length);
  std::int32_t Read(RFHANDLE handle, void* buffer, std::int32_t length);
  std::int32_t Seek(RFHANDLE handle, std::int32_t distance, std::int32_t method);
  std::int32_t HandleInt(std::uint16_t command, RFHANDLE handle);
  std::int32_t Truncate(RFHANDLE handle, std::int32_t position);
  std::int32_t Flush(RFHANDLE handle);
  std::int32_t GetTime(RFHANDLE handle, RFFILETIME* time);
  std::int32_t SetTime(const char* path, const RFFILETIME* time);

  const char* ErrorText() const { return channel_.ErrorText(); }

  std::int32_t CopyIn(RFHANDLE out, CKXRF_BASE* from, RFHANDLE in, void* buffer, std::int32_t size);
  std::int32_t CopyOut(RFHANDLE in, CKXRF_BASE* to, RFHANDLE out, void* buffer, std::int32_t size);

 private:
  // One command: `fixed` is the request's small head, `bulk` what follows;
  // the answer goes to `answer` (room) and then `into` (intoRoom). The bytes
  // read, or -1 when the exchange failed.
  std::int32_t Run(std::uint16_t command, const void* fixed, std::int32_t fixedLength,
                   const void* bulk, std::int32_t bulkLength, void* answer, std::int32_t room,
                   void* into = nullptr, std::int32_t intoRoom = 0);
  // The answer broke its own layout: nothing after it can be trusted.
  void Inconsistent();
  bool RemotePath(const char* path, char* remote) const;
  bool InThisLocation(const char* path) const;
  bool AppendPath(const char* path);
  // The server's handle behind an id handed to callers; 0 when unknown (a
  // handle of an earlier connection, or never opened).
  std::int32_t Remote(RFHANDLE id) const;
  void DropConnectionState();
  // Answers still owed to a pipeline, collected and dropped; false when one
  // did not come whole (the connection is then closed).
  bool Drain();
  bool CollectWrite();
  FindBatch* Batch(const RFFINDDATA* data);

  CSOCKET_TCP socket_;
  CKXTS_IOCALLSERV channel_{&socket_};
  CBUFFER payload_;
  struct OpenFile {
    RFHANDLE id;
    std::int32_t remote;
  };
  std::vector<OpenFile> files_;
  RFHANDLE nextId_ = 1;
  std::vector<std::unique_ptr<FindBatch>> finds_;
  std::uint32_t nextSearchId_ = 1;
};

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
  channel_.SetTimeouts(timeouts.answerMs, timeouts.sendMs);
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
  socket_.SetConnectTimeout(timeouts.connectMs);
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

FindBatch* ServerLocation::Batch(const RFFINDDATA* data) {
  if (data == nullptr || data->search == 0) return nullptr;
  for (auto& b : finds_) {
    if (b->id == data->search) return b.get();
  }
  return nullptr;
}

std::int32_t ServerLocation::FindFirst(const char* pattern, std::int32_t flags, RFFINDDATA* data) {
  if (data == nullptr || finds_.size() >= kMaxSearches) return 0;
  std::unique_ptr<FindBatch> batch(new (std::nothrow) FindBatch);
  if (!batch) return 0;
  std::uint8_t head[6];
  PutInt32(head, flags);
  PutUint16(head + 4, kFindBatchEntries);
  payload_.Reset();
  if (!payload_.Append(head, sizeof head) || !AppendPath(pattern)) return 0;
  batch->received = Run(RFCMD_FINDFIRST, nullptr, 0, payload_.Data(),
                        static_cast<std::int32_t>(payload_.Length()), batch->data,
                        static_cast<std::int32_t>(kFindBatchRoom));
  if (batch->received < 0) return 0;
  if (!BatchConsistent(*batch)) {
    Inconsistent();
    return 0;
  }
  if (!batch->ok() || batch->count() == 0) return 0;
  std::memset(data, 0, sizeof *data);
  DecodeEntry(batch->data + kFindBatchHead, data);
  batch->id = nextSearchId_++;
  if (nextSearchId_ == 0) nextSearchId_ = 1;
  data->search = batch->id;
  batch->position = 1;
  finds_.push_back(std::move(batch));
  return 1;
}

std::int32_t ServerLocation::FindNext(RFFINDDATA* data) {
  FindBatch* batch = Batch(data);
  if (batch == nullptr || !batch->ok()) return 0;
  if (batch->position >= batch->count()) {
    std::uint8_t request[4];
    PutInt32(request, batch->findHandle());
    batch->received = Run(RFCMD_FINDNEXT, request, 4, nullptr, 0, batch->data,
                          static_cast<std::int32_t>(kFindBatchRoom));
    batch->position = 0;
    const bool consistent = batch->received >= 0 && BatchConsistent(*batch);
    if (batch->received >= 0 && !consistent) Inconsistent();
    if (!consistent || batch->received <= 8 || !batch->ok() || batch->count() == 0) {
      batch->data[0] = 0;
      batch->received = 0;
      return 0;
    }
  }
  DecodeEntry(batch->data + kFindBatchHead + kFindEntrySize * batch->position, data);
  ++batch->position;
  return 1;
}

std::int32_t ServerLocation::FindClose(RFFINDDATA* data) {
  FindBatch* batch = Batch(data);
  if (batch == nullptr) return 0;
  std::uint8_t request[4];
  PutInt32(request, batch->findHandle());
  for (auto it = finds_.begin(); it != finds_.end(); ++it) {
    if (it->get() == batch) {
      finds_.erase(it);
      break;
    }
  }
  data->search = 0;
  return Run(RFCMD_FINDCLOSE, request, 4, nullptr, 0, nullptr, 0) >= 0 ? 1 : 0;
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
  if (result != 0) return result < 0 ? result : RFERR_GENERIC;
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

bool ServerLocation::Drain() {
  std::uint8_t scratch[4];
  while (channel_.Pending() > 0) {
    KxtsAnswer a;
    a.fixed = scratch;
    a.fixedRoom = sizeof scratch;
    if (channel_.Collect(&a, 0) == 0) return false;
  }
  return true;
}

bool ServerLocation::CollectWrite() {
  std::uint8_t byte[1];
  KxtsAnswer a;
  a.fixed = byte;
  a.fixedRoom = 1;
  if (channel_.Collect(&a, 0) == 0) return false;
  if (a.received != 1) Inconsistent();
  return a.received == 1 && byte[0] == 1;
}

// Each block's write is posted before the next block is read, so the server
// stores one block while this module reads the next; at most two are owed.
std::int32_t ServerLocation::CopyIn(RFHANDLE out, CKXRF_BASE* from, RFHANDLE in, void* buffer,
                                    std::int32_t size) {
  const std::int32_t remote = Remote(out);
  if (remote == 0 || channel_.Pending() != 0) return 0;
  channel_.SetTimeouts(timeouts.answerMs, timeouts.sendMs);
  std::uint8_t head[8];
  PutInt32(head, remote);
  for (;;) {
    const std::int32_t n = from->Vtbl->Read(from, in, buffer, size);
    if (n < 0) {
      Drain();
      return 0;
    }
    if (n == 0) break;
    PutInt32(head + 4, n);
    KxtsRequest request;
    request.command = RFCMD_WRITE;
    request.fixed = head;
    request.fixedLength = 8;
    request.bulk = buffer;
    request.bulkLength = n;
    if (channel_.Post(request) == 0) return 0;
    if (channel_.Pending() == 2 && !CollectWrite()) {
      // A refused write leaves the connection in step once the rest is in.
      Drain();
      return 0;
    }
  }
  bool ok = true;
  while (channel_.Pending() > 0) ok = CollectWrite() && ok;
  return ok ? 1 : 0;
}

// The next read is posted before the block in hand is written out, so the
// server reads ahead while this module writes.
std::int32_t ServerLocation::CopyOut(RFHANDLE in, CKXRF_BASE* to, RFHANDLE out, void* buffer,
                                     std::int32_t size) {
  const std::int32_t remote = Remote(in);
  if (remote == 0 || channel_.Pending() != 0) return 0;
  channel_.SetTimeouts(timeouts.answerMs, timeouts.sendMs);
  std::uint8_t request[8];
  PutInt32(request, remote);
  PutInt32(request + 4, size);
  KxtsRequest read;
  read.command = RFCMD_READ;
  read.fixed = request;
  read.fixedLength = 8;
  if (channel_.Post(read) == 0) return 0;
  for (;;) {
    if (channel_.Post(read) == 0) return 0;
    std::uint8_t count[4];
    KxtsAnswer a;
    a.fixed = count;
    a.fixedRoom = 4;
    a.bulk = buffer;
    a.bulkRoom = size;
    if (channel_.Collect(&a, 0) == 0) return 0;
    const std::int32_t n = a.received >= 4 ? GetInt32(count) : -1;
    if (n < 0 || n > size || a.received - 4 != n) {
      Inconsistent();
      return 0;
    }
    if (n == 0) return Drain() ? 1 : 0;
    if (to->Vtbl->Write(to, out, buffer, n) != 1) {
      Drain();
      return 0;
    }
  }
}

// The explicit call table: each entry forwards to the class.
ServerLocation* Self(CKXRF_BASE* b) { return static_cast<ServerLocation*>(b); }

void KX_THISCALL DestroyThunk(CKXRF_BASE* b, std::uint32_t deleteFlag) {
  if (deleteFlag & 1) {
    std::unique_ptr<ServerLocation> owned(Self(b));
  } else {
    std::destroy_at(Self(b));
  }
}
std::int32_t KX_THISCALL SetLocationThunk(CKXRF_BASE* b, const char* path, std::uint32_t w,
                                          std::uint32_t c) {
  return Self(b)->SetLocation(path, w, c);
}
std::int32_t KX_THISCALL GetParamThunk(CKXRF_BASE* b) { return b->Param; }
std::int32_t KX_THISCALL ConnectThunk(CKXRF_BASE* b) { return Self(b)->Connect(); }
std::int32_t KX_THISCALL DisconnectThunk(CKXRF_BASE* b) { return Self(b)->Disconnect(); }
std::int32_t KX_THISCALL IsConnectedThunk(CKXRF_BASE* b, std::int32_t refresh) {
  return Self(b)->IsConnected(refresh);
}
RFADDRESS* KX_THISCALL GetAddressThunk(CKXRF_BASE* b) { return &b->Address; }
std::int32_t KX_THISCALL GetLastStatusThunk(CKXRF_BASE* b) { return Self(b)->LastStatus(); }
std::uint32_t KX_THISCALL GetProfileStringThunk(CKXRF_BASE* b, const char* s, const char* k,
                                                const char* d, char* o, std::uint32_t n,
                                                const char* f) {
  return Self(b)->GetProfileString(s, k, d, o, n, f);
}
std::int32_t KX_THISCALL WriteProfileStringThunk(CKXRF_BASE* b, const char* s, const char* k,
                                                 const char* v, const char* f) {
  return Self(b)->WriteProfileString(s, k, v, f);
}
std::int32_t KX_THISCALL MakeDirThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_MKDIR, p);
}
std::int32_t KX_THISCALL RemoveDirThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_RMDIR, p);
}
char* KX_THISCALL FullPathThunk(CKXRF_BASE*, char* path) {
  PathAddSlash(path);
  return path;
}
std::int32_t KX_THISCALL FindFirstThunk(CKXRF_BASE* b, const char* p, std::int32_t f,
                                        RFFINDDATA* d) {
  return Self(b)->FindFirst(p, f, d);
}
std::int32_t KX_THISCALL FindNextThunk(CKXRF_BASE* b, RFFINDDATA* d) {
  return Self(b)->FindNext(d);
}
std::int32_t KX_THISCALL FindCloseThunk(CKXRF_BASE* b, RFFINDDATA* d) {
  return Self(b)->FindClose(d);
}
std::int32_t KX_THISCALL OpenThunk(CKXRF_BASE* b, const char* p, std::int32_t m, RFHANDLE* h) {
  return Self(b)->Open(p, m, h);
}
std::int32_t KX_THISCALL CreateThunk(CKXRF_BASE* b, const char* p, RFHANDLE* h) {
  return Self(b)->Open(p, -1, h);
}
std::int32_t KX_THISCALL CloseThunk(CKXRF_BASE* b, RFHANDLE h) { return Self(b)->Close(h); }
std::int32_t KX_THISCALL WriteThunk(CKXRF_BASE* b, RFHANDLE h, const void* d, std::int32_t n) {
  return Self(b)->Write(h, d, n);
}
std::int32_t KX_THISCALL ReadThunk(CKXRF_BASE* b, RFHANDLE h, void* d, std::int32_t n) {
  return Self(b)->Read(h, d, n);
}
std::int32_t KX_THISCALL SeekThunk(CKXRF_BASE* b, RFHANDLE h, std::int32_t d, std::int32_t m) {
  return Self(b)->Seek(h, d, m);
}
std::int32_t KX_THISCALL TellThunk(CKXRF_BASE* b, RFHANDLE h) {
  return Self(b)->HandleInt(RFCMD_TELL, h);
}
std::int32_t KX_THISCALL GetSizeThunk(CKXRF_BASE* b, RFHANDLE h) {
  return Self(b)->HandleInt(RFCMD_SIZE, h);
}
std::int32_t KX_THISCALL TruncateThunk(CKXRF_BASE* b, RFHANDLE h, std::int32_t p) {
  return Self(b)->Truncate(h, p);
}
std::int32_t KX_THISCALL FlushThunk(CKXRF_BASE* b, RFHANDLE h) { return Self(b)->Flush(h); }
std::int32_t KX_THISCALL ExistsThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_EXISTS, p);
}
std::int32_t KX_THISCALL DeleteThunk(CKXRF_BASE* b, const char* p) {
  return Self(b)->PathCommand(RFCMD_DELETE, p);
}
std::int32_t KX_THISCALL RenameThunk(CKXRF_BASE* b, const char* o, const char* n) {
  return Self(b)->TwoPathCommand(RFCMD_RENAME, o, n);
}
std::int32_t KX_THISCALL GetTimeThunk(CKXRF_BASE* b, RFHANDLE h, RFFILETIME* t) {
  return Self(b)->GetTime(h, t);
}
std::int32_t KX_THISCALL SetTimeThunk(CKXRF_BASE* b, const char* p, const RFFILETIME* t) {
  return Self(b)->SetTime(p, t);
}
std::int32_t KX_THISCALL CopyThunk(CKXRF_BASE* b, const char* s, const char* t) {
  return Self(b)->TwoPathCommand(RFCMD_COPY, s, t);
}

const KXRF_VTABLE kServerTable = {
    DestroyThunk,
    SetLocationThunk,
    GetParamThunk,
    ConnectThunk,
    DisconnectThunk,
    IsConnectedThunk,
    GetAddressThunk,
    GetLastStatusThunk,
    GetProfileStringThunk,
    WriteProfileStringThunk,
    MakeDirThunk,
    RemoveDirThunk,
    FullPathThunk,
    FindFirstThunk,
    FindNextThunk,
    FindCloseThunk,
    OpenThunk,
    CreateThunk,
    CloseThunk,
    WriteThunk,
    ReadThunk,
    SeekThunk,
    TellThunk,
    GetSizeThunk,
    TruncateThunk,
    FlushThunk,
    ExistsThunk,
    DeleteThunk,
    RenameThunk,
    GetTimeThunk,
    SetTimeThunk,
    CopyThunk,
};

}  // namespace

CKXRF_BASE* NewServerLocation() {
  std::unique_ptr<ServerLocation> location(new (std::nothrow) ServerLocation);
  if (!location) return nullptr;
  location->Vtbl = &kServerTable;
  return location.release();
}

std::int32_t ServerCopyIn(CKXRF_BASE* to, RFHANDLE out, CKXRF_BASE* from, RFHANDLE in, void* buffer,
                          std::int32_t size) {
  if (to->Vtbl != &kServerTable) return -1;
  return Self(to)->CopyIn(out, from, in, buffer, size);
}

std::int32_t ServerCopyOut(CKXRF_BASE* from, RFHANDLE in, CKXRF_BASE* to, RFHANDLE out,
                           void* buffer, std::int32_t size) {
  if (from->Vtbl != &kServerTable) return -1;
  return Self(from)->CopyOut(in, to, out, buffer, size);
}

void StoreSetServerTimeouts(std::uint32_t connectMs, std::uint32_t answerMs, std::uint32_t sendMs) {
  timeouts = ServerTimeouts{connectMs, answerMs, sendMs};
}

// The channel's last error text of a server location (for traces and tests).
const char* StoreServerErrorText(CKXRF_BASE* location) {
  if (location == nullptr || location->Vtbl != &kServerTable) return "";
  return Self(location)->ErrorText();
}
