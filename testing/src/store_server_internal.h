// Inside the loopback store server: one client connection's state and the
// commands carried out on the sandbox.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kx/testing/store_server.h"

namespace kx::testing {
namespace store_server {
// Bytes whose growth leaves them uninitialised: buffers that are written
// right after they grow (request and answer data) cost no clearing.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using Bytes = std::vector<std::uint8_t, UninitAllocator<std::uint8_t>>;

struct Outcome {
  Bytes data;
  std::uint16_t status = 0;
};
}  // namespace store_server

struct StoreServer::Connection {
  kx::platform::SocketHandle socket = kx::platform::kInvalidSocket;
  struct OpenFile {
    std::FILE* file = nullptr;
    std::filesystem::path path;
    std::int64_t skipped = 0;  // bytes acknowledged but not written (skipFileData)
  };
  std::map<std::int32_t, OpenFile> files;
  std::int32_t nextHandle = 1;
  struct Search {
    std::vector<std::vector<std::uint8_t>> entries;  // 158 bytes each
    std::size_t position = 0;
  };
  std::map<std::int32_t, Search> searches;
  std::int32_t nextSearch = 1;
  bool done = false;
  store_server::Bytes request;  // reused from request to request
  store_server::Outcome outcome;
};

namespace store_server {

// Little-endian reader over a request's data; every read is bounds-checked.
class Reader {
 public:
  explicit Reader(const Bytes& data) : data_(data) {}
  bool int32(std::int32_t* v);
  bool uint16(std::uint16_t* v);
  bool byte(std::uint8_t* v);
  bool bytes(std::size_t n, const std::uint8_t** p);
  bool text(std::string* s);  // up to and without its NUL
  std::size_t left() const { return data_.size() - pos_; }

 private:
  const Bytes& data_;
  std::size_t pos_ = 0;
};

void putInt32(Bytes* out, std::int32_t v);
void putUint16(Bytes* out, std::uint16_t v);

// A remote path (or pattern) made a path inside the sandbox; false when it
// would leave it.
bool sandboxPath(const std::string& sandbox, const std::string& remote, std::filesystem::path* out);

// Carries out one command into connection->outcome. `fault` (or null) may
// change what the answer holds.
struct Options {
  int findBatchEntries = 202;
  bool skipFileData = false;
  bool shortEmptyBatch = false;
  bool renameReplaces = false;
};
void execute(const std::string& sandbox, StoreServer::Connection* connection, std::uint16_t command,
             const StoreFaultRule* fault, const Options& options, std::atomic<int>* openFiles);

// Closes every file and search of a connection.
void release(StoreServer::Connection* connection, std::atomic<int>* openFiles);

}  // namespace store_server
}  // namespace kx::testing
