// CKXRF_KXTS, the location of kxts:// paths, inside the store-access
// library: every operation is one command to the store server, and every
// answer is checked against its layout before a byte of it reaches the caller.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kx/storeaccess/buffer.h"
#include "kx/storeaccess/kxts_channel.h"
#include "locations.h"

namespace kx::store {

struct ServerTimeouts {
  std::uint32_t connectMs = 10000;
  std::uint32_t answerMs = 30000;
  std::uint32_t sendMs = 10000;
};
// This module's bounds for every server location it made.
ServerTimeouts& Timeouts();

inline constexpr int kMaxSearches = 100;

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

// The table of this module's server locations (tells them from others).
extern const KXRF_VTABLE kServerTable;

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

  // A copy's files that a lost connection left unsettled (see
  // ServerNoteUnsettled); the next connect settles them.
  void NoteUnsettled(const char* target, const char* aside, const char* temp);
  void ForgetUnsettled(const char* target);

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
  // Answers still owed to a pipeline, collected and dropped (a READ's data
  // into `bulk`); false when the connection did not survive it.
  bool Drain(void* bulk = nullptr, std::int32_t bulkRoom = 0);
  bool CollectWrite();
  FindBatch* Batch(const RFFINDDATA* data);
  void SettleCopies();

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
  struct Unsettled {
    std::string target, aside, temp;  // aside empty: only a temporary file is left
  };
  std::vector<Unsettled> unsettled_;
};

}  // namespace kx::store
