// Inside the loopback store server: one client connection's state and the
// commands carried out on the sandbox.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kx/testing/store_server.h"

namespace kx::testing {

struct StoreServer::Connection {
  kx::platform::SocketHandle socket = kx::platform::kInvalidSocket;
  struct OpenFile {
    std::FILE* file = nullptr;
    std::filesystem::path path;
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
};

namespace store_server {

// Little-endian reader over a request's data; every read is bounds-checked.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& data) : data_(data) {}
  bool int32(std::int32_t* v);
  bool uint16(std::uint16_t* v);
  bool byte(std::uint8_t* v);
  bool bytes(std::size_t n, const std::uint8_t** p);
  bool text(std::string* s);  // up to and without its NUL
  std::size_t left() const { return data_.size() - pos_; }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t pos_ = 0;
};

void putInt32(std::vector<std::uint8_t>* out, std::int32_t v);
void putUint16(std::vector<std::uint8_t>* out, std::uint16_t v);

// A remote path (or pattern) made a path inside the sandbox; false when it
// would leave it.
bool sandboxPath(const std::string& sandbox, const std::string& remote, std::filesystem::path* out);

struct Outcome {
  std::vector<std::uint8_t> data;
  std::uint16_t status = 0;
};

// Carries out one command. `fault` (or null) may change what the answer holds.
Outcome execute(const std::string& sandbox, StoreServer::Connection* connection,
                std::uint16_t command, const std::vector<std::uint8_t>& request,
                const StoreFaultRule* fault, int findBatchEntries, std::atomic<int>* openFiles);

// Closes every file and search of a connection.
void release(StoreServer::Connection* connection, std::atomic<int>* openFiles);

}  // namespace store_server
}  // namespace kx::testing
