// Copies through a server location with the next request posted before the
// last answer is taken, so this module and the server work at the same time.
#include "server_location.h"

namespace kx::store {

// Every answer owed is taken, whatever it says: a refusal (a Status and no
// data) leaves the rest of the connection in step, so the source can still
// be closed and the location's other files used.
bool ServerLocation::Drain(void* bulk, std::int32_t bulkRoom) {
  std::uint8_t scratch[4];
  while (channel_.Pending() > 0) {
    KxtsAnswer a;
    a.fixed = scratch;
    a.fixedRoom = sizeof scratch;
    a.bulk = bulk;
    a.bulkRoom = bulk != nullptr ? bulkRoom : 0;
    channel_.Collect(&a, 0);
  }
  return socket_.IsConnected();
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
  channel_.SetTimeouts(Timeouts().answerMs, Timeouts().sendMs);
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
  channel_.SetTimeouts(Timeouts().answerMs, Timeouts().sendMs);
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
    if (channel_.Collect(&a, 0) == 0) {
      Drain(buffer, size);
      return 0;
    }
    const std::int32_t n = a.received >= 4 ? GetInt32(count) : -1;
    if (n < 0 || n > size || a.received - 4 != n) {
      Inconsistent();
      return 0;
    }
    // The read posted ahead answers with up to a whole buffer.
    if (n == 0) return Drain(buffer, size) ? 1 : 0;
    if (to->Vtbl->Write(to, out, buffer, n) != 1) {
      Drain(buffer, size);
      return 0;
    }
  }
}

}  // namespace kx::store

std::int32_t ServerCopyIn(CKXRF_BASE* to, RFHANDLE out, CKXRF_BASE* from, RFHANDLE in, void* buffer,
                          std::int32_t size) {
  if (to->Vtbl != &kx::store::kServerTable) return -1;
  return static_cast<kx::store::ServerLocation*>(to)->CopyIn(out, from, in, buffer, size);
}

std::int32_t ServerCopyOut(CKXRF_BASE* from, RFHANDLE in, CKXRF_BASE* to, RFHANDLE out,
                           void* buffer, std::int32_t size) {
  if (from->Vtbl != &kx::store::kServerTable) return -1;
  return static_cast<kx::store::ServerLocation*>(from)->CopyOut(in, to, out, buffer, size);
}
