#include "kx/testing/store_server.h"

#include <chrono>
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
constexpr std::uint32_t kPollMs = 20;

std::uint8_t checkByte(const std::uint8_t* h) {
  std::uint8_t c = kCheckStart;
  for (int i = 3; i < 16; ++i) c = static_cast<std::uint8_t>(c ^ h[i]);
  return c;
}

std::uint8_t scramble(std::uint8_t* p, std::size_t n, std::uint8_t prev) {
  for (std::size_t i = 0; i < n; ++i) {
    p[i] = static_cast<std::uint8_t>((p[i] ^ prev ^ kXor) + kAdd);
    prev = p[i];
  }
  return prev;
}

std::uint8_t unscramble(std::uint8_t* p, std::size_t n, std::uint8_t prev) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t in = p[i];
    p[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in - kAdd) ^ prev ^ kXor);
    prev = in;
  }
  return prev;
}

void sleepUnlessStopped(const std::atomic<bool>& stop, std::int32_t ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace

StoreServer::StoreServer(std::string sandbox) : sandbox_(std::move(sandbox)) {
  plat::socketsStartup();
  listener_ = plat::tcpListen(plat::kLoopbackIpv4, 0, &port_);
  listening_ = listener_ != plat::kInvalidSocket;
  acceptor_ = std::thread([this] { acceptLoop(); });
}

StoreServer::~StoreServer() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : live_) plat::socketShutdown(c->socket);
  }
  if (acceptor_.joinable()) acceptor_.join();
  for (auto& t : threads_) t.join();
  for (auto& c : live_) {
    store_server::release(c.get(), &openFiles_);
    plat::socketClose(c->socket);
  }
  plat::socketClose(listener_);
  plat::socketsCleanup();
}

bool store_server_path_for_test(const std::string& sandbox, const std::string& remote,
                                std::filesystem::path* out) {
  return store_server::sandboxPath(sandbox, remote, out);
}

std::string StoreServer::url() const { return "kxts://127.0.0.1:" + std::to_string(port_); }

void StoreServer::addFault(const StoreFaultRule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(rule);
}

void StoreServer::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

void StoreServer::refuseConnections(bool refuse) {
  std::unique_lock<std::mutex> lock(mutex_);
  refuse_ = refuse;
  listenerChanged_.wait(lock, [&] { return listening_ == !refuse || stop_; });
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
  requestLog_.push_back(StoreRequest{command, std::vector<std::uint8_t>(data, data + length)});
}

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

void StoreServer::acceptLoop() {
  while (!stop_) {
    {
      // Only this thread opens and closes the listener.
      std::lock_guard<std::mutex> lock(mutex_);
      if (refuse_ && listening_) {
        plat::socketClose(listener_);
        listener_ = plat::kInvalidSocket;
        listening_ = false;
      } else if (!refuse_ && !listening_) {
        std::uint16_t bound = 0;
        listener_ = plat::tcpListen(plat::kLoopbackIpv4, port_, &bound);
        listening_ = listener_ != plat::kInvalidSocket;
      }
      listenerChanged_.notify_all();
    }
    if (!listening_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    const plat::SocketHandle s = plat::tcpAccept(listener_, kPollMs);
    if (s == plat::kInvalidSocket) continue;
    ++connections_;
    auto connection = std::make_unique<Connection>();
    connection->socket = s;
    Connection* raw = connection.get();
    std::lock_guard<std::mutex> lock(mutex_);
    live_.push_back(std::move(connection));
    threads_.emplace_back([this, raw] { serve(raw); });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  listenerChanged_.notify_all();
}

namespace {

// Exactly n bytes, or false when the peer left or the server stops.
bool recvAll(plat::SocketHandle s, std::uint8_t* p, std::size_t n, const std::atomic<bool>& stop) {
  std::size_t got = 0;
  while (got < n) {
    if (stop) return false;
    const std::int32_t r = plat::socketRecv(s, p + got, n - got, kPollMs, false);
    if (r < 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

bool sendBytes(plat::SocketHandle s, const std::uint8_t* p, std::size_t n) {
  return n == 0 || plat::socketSend(s, p, n, nullptr, 0, 5000);
}

}  // namespace

void StoreServer::serve(Connection* c) {
  while (!stop_ && !c->done) {
    std::uint8_t head[16];
    if (!recvAll(c->socket, head, 16, stop_)) break;
    const std::uint16_t seed = static_cast<std::uint16_t>(head[0] | head[1] << 8);
    std::uint8_t chain = seed != 0 ? unscramble(head + 2, 14, static_cast<std::uint8_t>(seed)) : 0;
    if (head[5] != 16 || head[2] != checkByte(head)) break;
    std::int32_t length = 0;
    std::memcpy(&length, head + 6, 4);  // the test machine is little-endian, as the wire
    if (length < 0 || length > kMaxRequest) break;
    store_server::Bytes& data = c->request;
    data.resize(static_cast<std::size_t>(length));
    if (!recvAll(c->socket, data.data(), data.size(), stop_)) break;
    if (seed != 0) unscramble(data.data(), data.size(), chain);
    const std::uint16_t nid = static_cast<std::uint16_t>(head[10] | head[11] << 8);
    const std::uint16_t command = static_cast<std::uint16_t>(head[12] | head[13] << 8);
    const int number = ++requests_;
    if (recordRequests_) record(command, data.data(), data.size());

    StoreFaultRule rule{StoreFault::kSilence};
    const bool faulty = takeFault(command, number, &rule);
    const StoreFaultRule* fault = faulty ? &rule : nullptr;
    store_server::Options options;
    options.findBatchEntries = findBatchEntries_;
    options.skipFileData = skipFileData_;
    options.shortEmptyBatch = shortEmptyBatch_;
    store_server::execute(sandbox_, c, command, fault, options, &openFiles_);
    store_server::Outcome& outcome = c->outcome;
    if (command == 2 /* good-bye */) store_server::release(c, &openFiles_);

    if (fault != nullptr && fault->fault == StoreFault::kSilence) continue;
    if (fault != nullptr && fault->fault == StoreFault::kLateAnswer)
      sleepUnlessStopped(stop_, fault->value);
    if (fault != nullptr && fault->fault == StoreFault::kStatus) {
      outcome.status = static_cast<std::uint16_t>(fault->value);
      outcome.data.clear();
    }
    if (fault != nullptr && fault->fault == StoreFault::kCutAnswer &&
        outcome.data.size() > static_cast<std::size_t>(fault->value))
      outcome.data.resize(static_cast<std::size_t>(fault->value));

    std::int32_t dataLen = static_cast<std::int32_t>(outcome.data.size());
    if (fault != nullptr && fault->fault == StoreFault::kDataLen) dataLen = fault->value;
    std::uint8_t answer[16] = {};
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
    const std::uint16_t answerCommand = static_cast<std::uint16_t>(command | 0x8000);
    answer[12] = static_cast<std::uint8_t>(answerCommand);
    answer[13] = static_cast<std::uint8_t>(answerCommand >> 8);
    answer[14] = static_cast<std::uint8_t>(outcome.status);
    answer[15] = static_cast<std::uint8_t>(outcome.status >> 8);
    if (fault != nullptr && fault->fault == StoreFault::kWrongCabLen)
      answer[5] = static_cast<std::uint8_t>(fault->value);
    answer[2] = checkByte(answer);
    if (fault != nullptr && fault->fault == StoreFault::kWrongCheck) ++answer[2];
    if (answerSeed != 0) {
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
      sendBytes(c->socket, frame.data(), static_cast<std::size_t>(fault->value));
      break;
    }
    if (fault->fault == StoreFault::kCloseMidData) {
      sendBytes(c->socket, frame.data(), 16 + static_cast<std::size_t>(fault->value));
      break;
    }
    bool ok = true;
    for (std::size_t i = 0; ok && i < frame.size(); ++i) ok = sendBytes(c->socket, &frame[i], 1);
    if (!ok) break;
  }
  store_server::release(c, &openFiles_);
  plat::socketShutdown(c->socket);
}

}  // namespace kx::testing
