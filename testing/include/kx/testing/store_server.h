// A store server on loopback for tests: listens on 127.0.0.1 at an
// ephemeral port, speaks the framed protocol (check byte, scramble, sequence
// numbers) and carries out every command on a sandbox folder, refusing paths
// that leave it. Runs on threads of the test process; each test starts its
// own.
//
// It frames and scrambles with its own code, not the client's, so a fault
// shared by both cannot pass unseen (the golden vectors pin both).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kx/platform/socket.h"
#include "kx/testing/loopback_server.h"

namespace kx::testing {

enum class StoreFault {
  kSilence,         // no answer; the connection stays open
  kCloseMidHeader,  // `value` bytes of the answer header, then the connection closes
  kCloseMidData,    // the header and `value` data bytes, then the connection closes
  kByteByByte,      // the right answer, sent one byte at a time
  kWrongNid,        // the answer carries another sequence number
  kWrongCabLen,     // CabLen is `value`
  kWrongCheck,      // the check byte is off by one
  kStatus,          // Status `value`, no data
  kDataLen,         // DataLen says `value`; the real data follows
  kCountExtra,      // READ count / find batch count larger by `value` than what is sent
  kNameWithoutNul,  // find names and profile values without their NUL
  kZeroHandle,      // OPEN answers success with handle 0
  kLateAnswer,      // waits `value` ms, then answers as usual
  kWriteAnswer,     // WRITE answers the byte `value`
  kCutAnswer,       // the answer data is cut to `value` bytes (DataLen agrees)
  kFailAfterData,   // WRITE: `value` bytes reach the file, then the write fails (answer 0)
  kOpenResult,      // OPEN answers the result `value` with the handle it would give
  kCloseUndone,     // the request is taken but not carried out; the connection closes
  kRefused,         // the request is not carried out; Status `value`, no data
};

// One request as it reached the server, its data in clear.
struct StoreRequest {
  std::uint16_t command = 0;
  std::vector<std::uint8_t> data;
};

struct StoreFaultRule {
  StoreFault fault;
  std::uint16_t command = 0;  // 0: any command
  int nth = 0;                // only the nth request of the server's life (from 1); 0: any
  int times = 1;              // requests it hits; -1 every one
  std::int32_t value = 0;
};

class StoreServer {
 public:
  // Serves `sandbox` (a native folder that exists).
  explicit StoreServer(std::string sandbox);
  ~StoreServer();
  StoreServer(const StoreServer&) = delete;
  StoreServer& operator=(const StoreServer&) = delete;

  std::uint16_t port() const { return server_.port(); }
  // "kxts://127.0.0.1:<port>"
  std::string url() const;

  void addFault(const StoreFaultRule& rule);
  void clearFaults();
  // While on, nothing listens on the port: connects are refused.
  void refuseConnections(bool refuse) { server_.refuseConnections(refuse); }
  // Answers with a nonzero Seed (scrambled header and data).
  void setScrambleAnswers(bool on) { scramble_ = on; }
  // Reads answer the length asked and writes are acknowledged, without
  // touching the files: measures the client and the protocol alone.
  void setSkipFileData(bool on) { skipFileData_ = on; }
  // Most entries per find batch (the client's own limit still applies).
  void setFindBatchEntries(int n) { findBatchEntries_ = n; }
  // A search with no (more) entries answers with a batch cut after its
  // count (7 bytes), as servers that send no empty entry area do.
  void setShortEmptyBatch(bool on) { shortEmptyBatch_ = on; }
  // RENAME onto an existing file replaces it (as a POSIX server does); off,
  // it is refused, as Windows' MoveFile does.
  void setRenameReplaces(bool on) { renameReplaces_ = on; }
  // Keeps every request from now on, for requestLog().
  void setRecordRequests(bool on) { recordRequests_ = on; }

  int requests() const { return requests_.load(); }
  int connections() const { return server_.connections(); }
  std::vector<std::uint16_t> commandLog() const;
  std::vector<StoreRequest> requestLog() const;
  // Files the clients hold open right now, over all connections.
  int openFiles() const { return openFiles_.load(); }

  // Used by the connection threads.
  struct Connection;

 private:
  void serve(Connection* connection);
  bool takeFault(std::uint16_t command, int number, StoreFaultRule* rule);
  void record(std::uint16_t command, const std::uint8_t* data, std::size_t length);

  std::string sandbox_;
  std::atomic<bool> scramble_{false};
  std::atomic<int> findBatchEntries_{202};
  std::atomic<bool> skipFileData_{false};
  std::atomic<bool> shortEmptyBatch_{false};
  std::atomic<bool> renameReplaces_{false};
  std::atomic<bool> recordRequests_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> openFiles_{0};
  mutable std::mutex mutex_;
  std::vector<StoreFaultRule> faults_;
  std::vector<std::uint16_t> log_;
  std::vector<StoreRequest> requestLog_;
  // Last: it goes first, its threads ended before anything they use.
  LoopbackServer<Connection> server_;
};

// How the server maps a remote path into its sandbox (false: it would leave it).
bool store_server_path_for_test(const std::string& sandbox, const std::string& remote,
                                std::filesystem::path* out);

}  // namespace kx::testing
