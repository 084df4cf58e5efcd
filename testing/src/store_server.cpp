/*
 * Plays a file store server over a sandbox folder. For each connection serve() reads a 16-byte
 * header and its data, checks and unscrambles them, lets store_server::execute() run the command
 * and sends the outcome back under a header of the same shape. A fault rule can act at several
 * points, and its place in the sequence decides whether the command still takes effect and whether
 * the answer stays consistent. Rules and logs are guarded by mutex_; the connection's buffers are
 * reused from one request to the next.
 */
#include "kx/testing/store_server.h"

#include <cstring>

#include "store_server_internal.h"

namespace kx::testing {
namespace {

namespace plat = kx::platform;

// The protocol's fixed values, kept apart from the client's code on purpose.
constexpr std::uint8_t kCheckStart = 0x5A;
constexpr std::uint8_t kAdd = 0x3B;
constexpr std::uint8_t kXor = 0xC6;
constexpr std::uint16_t kAnswerSeed = 0x37;
constexpr std::int32_t kMaxRequest = 64 * 1024 * 1024;

// Covers bytes 3 to 15. Byte 2 holds the result and the seed in bytes 0 and 1 is left out, so it
// must be computed on the plain header once the other fields are final.
std::uint8_t checkByte(const std::uint8_t* h) {
  std::uint8_t c = kCheckStart;
  for (int i = 3; i < 16; ++i) c = static_cast<std::uint8_t>(c ^ h[i]);
  return c;
}

// Returns the last scrambled byte, so a second call can carry the chain on from header to data;
// with n 0 it returns prev unchanged.
std::uint8_t scramble(std::uint8_t* p, std::size_t n, std::uint8_t prev) {
  for (std::size_t i = 0; i < n; ++i) {
    p[i] = static_cast<std::uint8_t>((p[i] ^ prev ^ kXor) + kAdd);
    prev = p[i];
  }
  return prev;
}

std::uint8_t unscramble(std::uint8_t* p, std::size_t n, std::uint8_t prev) {
  for (std::size_t i = 0; i < n; ++i) {
    // Saved before it is overwritten, because the next byte is chained to the scrambled value.
    const std::uint8_t in = p[i];
    p[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in - kAdd) ^ prev ^ kXor);
    prev = in;
  }
  return prev;
}

}  // namespace

StoreServer::StoreServer(std::string sandbox)
    : sandbox_(std::move(sandbox)), server_([this](Connection* c) { serve(c); }) {}

StoreServer::~StoreServer() {
  // Stopped first, so that connections are not released while serve() still works on them.
  server_.stop();
  for (auto& c : server_.connectionsAfterStop()) store_server::release(c.get(), &openFiles_);
}

bool store_server_path_for_test(const std::string& sandbox, const std::string& remote,
                                std::filesystem::path* out) {
  return store_server::sandboxPath(sandbox, remote, out);
}

std::string StoreServer::url() const { return "kxts://127.0.0.1:" + std::to_string(port()); }

void StoreServer::addFault(const StoreFaultRule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(rule);
}

void StoreServer::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::vector<std::uint16_t> StoreServer::commandLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<StoreRequest> StoreServer::requestLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestLog_;
}

void StoreServer::record(std::uint16_t command, const std::uint8_t* data, std::size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Copies the data, because the connection's buffer is overwritten by the next request.
  requestLog_.push_back(StoreRequest{command, std::vector<std::uint8_t>(data, data + length)});
}

// Logs the command whether or not a rule fits. The first rule that fits on both counts wins, with
// 0 fitting anything. The number counts the server's requests across all commands: command 5 with
// nth 3 fires only if the third request overall is command 5.
bool StoreServer::takeFault(std::uint16_t command, int number, StoreFaultRule* rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.push_back(command);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->command != 0 && it->command != command) continue;
    if (it->nth != 0 && it->nth != number) continue;
    *rule = *it;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return true;
  }
  return false;
}

void StoreServer::serve(Connection* c) {
  while (!server_.stopping() && !c->done) {
    std::uint8_t head[16];
    if (!server_.receive(c->socket, head, 16)) break;
    const std::uint16_t seed = static_cast<std::uint16_t>(head[0] | head[1] << 8);
    // A seed of 0 means a plain request. Otherwise its low byte starts the chain, so 0x0100 still
    // means scrambled, starting from 0.
    std::uint8_t chain = seed != 0 ? unscramble(head + 2, 14, static_cast<std::uint8_t>(seed)) : 0;
    if (head[5] != 16 || head[2] != checkByte(head)) break;
    std::int32_t length = 0;
    std::memcpy(&length, head + 6, 4);  // the test machine is little-endian, as the wire
    // Checked before the resize, so a bad length cannot ask for a huge buffer; exactly 64 MiB
    // still passes.
    if (length < 0 || length > kMaxRequest) break;
    store_server::Bytes& data = c->request;
    data.resize(static_cast<std::size_t>(length));
    if (!server_.receive(c->socket, data.data(), data.size())) break;
    // Goes on from the chain value the header ended with, so the header must be unscrambled first.
    if (seed != 0) unscramble(data.data(), data.size(), chain);
    const std::uint16_t nid = static_cast<std::uint16_t>(head[10] | head[11] << 8);
    const std::uint16_t command = static_cast<std::uint16_t>(head[12] | head[13] << 8);
    const int number = ++requests_;
    if (recordRequests_) record(command, data.data(), data.size());

    StoreFaultRule rule{StoreFault::kSilence};
    const bool faulty = takeFault(command, number, &rule);
    const StoreFaultRule* fault = faulty ? &rule : nullptr;
    // Leaves before execute(): the command is in the log but has not run.
    if (fault != nullptr && fault->fault == StoreFault::kCloseUndone) break;
    store_server::Options options;
    options.findBatchEntries = findBatchEntries_;
    options.skipFileData = skipFileData_;
    options.shortEmptyBatch = shortEmptyBatch_;
    options.renameReplaces = renameReplaces_;
    // Still holds the previous request's result, so the refusal below has to clear the data
    // itself.
    store_server::Outcome& outcome = c->outcome;
    // kRefused answers a status without running the command; kStatus further down runs it and then
    // replaces the result.
    if (fault != nullptr && fault->fault == StoreFault::kRefused) {
      outcome.data.clear();
      outcome.status = static_cast<std::uint16_t>(fault->value);
    } else {
      store_server::execute(sandbox_, c, command, fault, options, &openFiles_);
    }
    // Releases the files before the answer goes out. release() is called again when serve() ends,
    // so it has to bear repeated calls.
    if (command == 2 /* good-bye */) store_server::release(c, &openFiles_);

    // The command has already run here, so its effects stay although the client hears nothing.
    if (fault != nullptr && fault->fault == StoreFault::kSilence) continue;
    if (fault != nullptr && fault->fault == StoreFault::kLateAnswer) server_.pause(fault->value);
    if (fault != nullptr && fault->fault == StoreFault::kStatus) {
      outcome.status = static_cast<std::uint16_t>(fault->value);
      outcome.data.clear();
    }
    // Cut before the length is taken, so the header agrees with the shortened data; kDataLen
    // instead announces a length that need not match.
    if (fault != nullptr && fault->fault == StoreFault::kCutAnswer &&
        outcome.data.size() > static_cast<std::size_t>(fault->value))
      outcome.data.resize(static_cast<std::size_t>(fault->value));

    std::int32_t dataLen = static_cast<std::int32_t>(outcome.data.size());
    if (fault != nullptr && fault->fault == StoreFault::kDataLen) dataLen = fault->value;
    std::uint8_t answer[16] = {};
    // Depends on the server's setting and not on whether the request was scrambled.
    const std::uint16_t answerSeed = scramble_ ? kAnswerSeed : 0;
    answer[0] = static_cast<std::uint8_t>(answerSeed);
    answer[1] = static_cast<std::uint8_t>(answerSeed >> 8);
    answer[5] = 16;
    std::memcpy(answer + 6, &dataLen, 4);
    std::uint16_t answerNid = nid;
    if (fault != nullptr && fault->fault == StoreFault::kWrongNid)
      answerNid = static_cast<std::uint16_t>(nid + 1);
    answer[10] = static_cast<std::uint8_t>(answerNid);
    answer[11] = static_cast<std::uint8_t>(answerNid >> 8);
    // The top bit marks an answer: command 2 is answered as 0x8002.
    const std::uint16_t answerCommand = static_cast<std::uint16_t>(command | 0x8000);
    answer[12] = static_cast<std::uint8_t>(answerCommand);
    answer[13] = static_cast<std::uint8_t>(answerCommand >> 8);
    answer[14] = static_cast<std::uint8_t>(outcome.status);
    answer[15] = static_cast<std::uint8_t>(outcome.status >> 8);
    // Set before the check byte is computed, so the length is the one thing wrong in the header.
    if (fault != nullptr && fault->fault == StoreFault::kWrongCabLen)
      answer[5] = static_cast<std::uint8_t>(fault->value);
    answer[2] = checkByte(answer);
    // Comes after the computation, which would otherwise overwrite it.
    if (fault != nullptr && fault->fault == StoreFault::kWrongCheck) ++answer[2];
    if (answerSeed != 0) {
      // The seed stays plain for the client to read. The data is scrambled in place with the chain
      // value the header ended with.
      chain = scramble(answer + 2, 14, static_cast<std::uint8_t>(answerSeed));
      scramble(outcome.data.data(), outcome.data.size(), chain);
    }

    const bool cut = fault != nullptr && (fault->fault == StoreFault::kCloseMidHeader ||
                                          fault->fault == StoreFault::kCloseMidData ||
                                          fault->fault == StoreFault::kByteByByte);
    if (!cut) {
      // Header and data leave in one send, without copying the data.
      if (!plat::socketSend(c->socket, answer, 16, outcome.data.data(), outcome.data.size(), 5000))
        break;
      continue;
    }
    std::vector<std::uint8_t> frame(answer, answer + 16);
    frame.insert(frame.end(), outcome.data.begin(), outcome.data.end());
    if (fault->fault == StoreFault::kCloseMidHeader) {
      // The value counts bytes from the start of the header.
      server_.send(c->socket, frame.data(), static_cast<std::size_t>(fault->value));
      break;
    }
    if (fault->fault == StoreFault::kCloseMidData) {
      // Here the value counts data bytes sent after the full header: 10 sends 26 bytes.
      server_.send(c->socket, frame.data(), 16 + static_cast<std::size_t>(fault->value));
      break;
    }
    bool ok = true;
    // Reached for kByteByByte alone. Once the whole frame has gone out, the connection goes on to
    // the next request.
    for (std::size_t i = 0; ok && i < frame.size(); ++i) ok = server_.send(c->socket, &frame[i], 1);
    if (!ok) break;
  }
  // Each way out of the loop ends here, so files the client left open are released before the
  // socket is shut down.
  store_server::release(c, &openFiles_);
  plat::socketShutdown(c->socket);
}

}  // namespace kx::testing
