/*
 * Plays a transaction server that reads length-prefixed frames, checks them, logs them and answers
 * from a script, or with an echo when the script is empty. serve() handles one connection: it
 * receives a frame, unscrambles and parses it, counts it, looks for a matching fault rule and
 * passes both to answer(), whose false result ends the connection. The script, rules, log,
 * problems and held-back pieces are shared with the test's own calls and guarded by mutex_.
 */
#include "kx/testing/sitef_server.h"

#include <chrono>

namespace kx::testing {
namespace {

namespace plat = kx::platform;

// The frame's fixed values, kept apart from the client's code on purpose.
constexpr std::size_t kHead = 32;
constexpr std::uint8_t kStart = 0x5C;
constexpr std::uint8_t kXor = 0xA7;
constexpr std::uint8_t kAdd = 0x31;

// The first two bytes stay plain, because the receiver needs the length before it can unscramble.
// Each later byte is mixed with the scrambled byte before it: a 0x00 at index 2 gives 0x5C ^ 0xA7
// = 0xFB, plus 0x31, which wraps to 0x2C.
void scrambleFrom2(std::vector<std::uint8_t>& f) {
  std::uint8_t prev = kStart;
  for (std::size_t i = 2; i < f.size(); ++i) {
    f[i] = static_cast<std::uint8_t>((f[i] ^ prev ^ kXor) + kAdd);
    prev = f[i];
  }
}

void unscrambleFrom2(std::vector<std::uint8_t>& f) {
  std::uint8_t prev = kStart;
  for (std::size_t i = 2; i < f.size(); ++i) {
    // The chain runs over scrambled bytes, so the byte is saved before it is overwritten.
    const std::uint8_t in = f[i];
    f[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in - kAdd) ^ prev ^ kXor);
    prev = in;
  }
}

// Low byte first: 0x34 0x12 reads as 0x1234. The caller makes sure both bytes exist.
std::uint16_t word(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | f[at + 1] << 8);
}

// Keeps the low 16 bits of the value and drops the rest.
void putWord(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::string bytes(const std::vector<std::uint8_t>& f, std::size_t at, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(f.data() + at), n);
}

}  // namespace

struct SiTefServer::Connection {
  plat::SocketHandle socket = plat::kInvalidSocket;
  std::atomic<bool> done{false};
};

SiTefServer::SiTefServer() : server_([this](Connection* c) { serve(c); }) {}

SiTefServer::~SiTefServer() = default;

void SiTefServer::addReply(SiTefReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(reply));
}

void SiTefServer::addFault(const SiTefFaultRule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(rule);
}

bool SiTefServer::releasePiece() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (pieces_.empty() || piecesTo_ == nullptr) return false;
  // Taken off the queue before the send, so a piece whose send fails is not offered again.
  const std::vector<std::uint8_t> piece = std::move(pieces_.front());
  pieces_.pop_front();
  return server_.send(piecesTo_->socket, piece.data(), piece.size());
}

bool SiTefServer::waitRequests(int count, std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count runs over the server's life, not from this call: waiting for 3 returns at once if
  // three requests have already come.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_ >= count; });
}

std::vector<SiTefRequest> SiTefServer::requestLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<std::string> SiTefServer::problems() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return problems_;
}

void SiTefServer::problem(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  problems_.push_back(std::move(text));
}

// The first rule that fits wins, in the order added. An nth of 0 fits any request, and a times of
// 0 is not used up; nth 0 with times 2 fires for two requests and is then removed.
bool SiTefServer::takeFault(int number, SiTefFaultRule* rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->nth != 0 && it->nth != number) continue;
    *rule = *it;
    // Erasing ends the iterator's use, hence the copy above and the immediate return below.
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return true;
  }
  return false;
}

void SiTefServer::serve(Connection* c) {
  while (!server_.stopping() && !c->done) {
    std::vector<std::uint8_t> frame(2);
    // A failure here falls between frames and ends the connection without a problem entry, unlike
    // one inside a frame.
    if (!server_.receive(c->socket, frame.data(), 2)) break;
    const std::uint16_t length = word(frame, 0);
    // The length word does not count its own two bytes.
    frame.resize(std::size_t{length} + 2);
    if (!server_.receive(c->socket, frame.data() + 2, length)) {
      problem("the connection ended inside a frame");
      break;
    }
    SiTefRequest request;
    // Copied before unscrambling, so the log holds the bytes as they came.
    request.wire = frame;
    if (scrambled_) unscrambleFrom2(frame);
    // The fields below are read at fixed offsets up to byte 31, so a shorter frame must be turned
    // away first.
    if (frame.size() < kHead) {
      problem("a frame of " + std::to_string(frame.size()) + " bytes");
      break;
    }
    const std::uint16_t payloadLength = word(frame, 30);
    // 30 header bytes follow the length word, so a length of 40 needs a payload of 10. This also
    // keeps the payload read inside the frame.
    if (payloadLength != length - 30) {
      problem("payload length " + std::to_string(payloadLength) + " in a length word of " +
              std::to_string(length));
      break;
    }
    request.terminal = word(frame, 2);
    request.type = frame[4];
    request.function = frame[5];
    request.establishment = bytes(frame, 6, 8);
    request.tail = bytes(frame, 14, 3);
    request.sequence = frame[17];
    request.valueA = word(frame, 18);
    request.valueB = word(frame, 20);
    request.field8 = bytes(frame, 22, 8);
    request.payload = bytes(frame, 32, payloadLength);
    // The tail repeats the last three of the eight characters: "00001234" goes with "234". A
    // mismatch is noted, but the request is still answered.
    if (request.tail != request.establishment.substr(5, 3))
      problem("establishment tail \"" + request.tail + "\" for \"" + request.establishment + "\"");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Every transaction and end takes the number after the last one; an
      // undo takes the one after the last stored, without keeping it.
      if (lastSequence_ >= 0 && request.sequence != ((lastSequence_ + 1) & 0xFF))
        problems_.push_back("sequence " + std::to_string(request.sequence) + " after " +
                            std::to_string(lastSequence_));
      // After a stored 7, a type 2 request must carry 8 but leaves 7 in place, so the next request
      // must carry 8 again.
      if (request.type != 2) lastSequence_ = request.sequence;
      if (keepLog_) log_.push_back(request);
    }
    // Raised after the log entry is in, so a test woken by waitRequests() finds the request in a
    // log that is kept.
    const int number = ++requests_;
    {
      // Taking the lock closes the gap in which a waiter has checked the old count but is not yet
      // asleep and would miss the wake-up.
      std::lock_guard<std::mutex> lock(mutex_);
      changed_.notify_all();
    }
    SiTefFaultRule rule{SiTefFault::kSilence};
    const bool faulty = takeFault(number, &rule);
    if (!answer(c, request, faulty ? &rule : nullptr)) break;
  }
  c->done = true;
  plat::socketShutdown(c->socket);
}

bool SiTefServer::answer(Connection* c, const SiTefRequest& request, const SiTefFaultRule* fault) {
  // Without a fault, kind is also kSilence, so the tests of kind must look at fault as well.
  const SiTefFault kind = fault != nullptr ? fault->fault : SiTefFault::kSilence;
  if (fault != nullptr && kind == SiTefFault::kSilence) return true;
  if (fault != nullptr && kind == SiTefFault::kCloseAtOnce) return false;
  if (fault != nullptr && kind == SiTefFault::kStallReading) server_.pause(fault->value);

  // The default echoes value and payload with code 0. Faults that returned above leave the script
  // untouched, so its next reply goes to a later request.
  SiTefReply reply{0, request.valueA, request.payload};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!script_.empty()) {
      reply = std::move(script_.front());
      script_.pop_front();
    }
  }
  // The vector starts zeroed, and bytes 20 and 21 stay 0. The length word holds at most 65535,
  // which limits a payload to 65505 bytes.
  std::vector<std::uint8_t> f(kHead + reply.payload.size());
  putWord(f, 0, static_cast<std::uint32_t>(f.size() - 2));
  putWord(f, 2, request.terminal);
  f[4] = reply.code;
  f[5] = fault != nullptr && kind == SiTefFault::kFunction15 ? 15 : request.function;
  for (std::size_t i = 0; i < 8; ++i)
    f[6 + i] = static_cast<std::uint8_t>(request.establishment[i]);
  for (std::size_t i = 0; i < 3; ++i) f[14 + i] = static_cast<std::uint8_t>(request.tail[i]);
  // The comparison adds 1 when true; the cast wraps 255 to 0.
  f[17] = static_cast<std::uint8_t>(request.sequence +
                                    (fault != nullptr && kind == SiTefFault::kWrongSequence));
  putWord(f, 18, reply.valueA);
  for (std::size_t i = 0; i < 8; ++i) f[22 + i] = static_cast<std::uint8_t>(request.field8[i]);
  putWord(f, 30, static_cast<std::uint32_t>(reply.payload.size()));
  for (std::size_t i = 0; i < reply.payload.size(); ++i)
    f[kHead + i] = static_cast<std::uint8_t>(reply.payload[i]);
  // Only the payload's length field is changed; the frame's own length word and the bytes sent
  // stay true.
  if (fault != nullptr && kind == SiTefFault::kPayloadBeyond)
    putWord(f, 30, static_cast<std::uint32_t>(reply.payload.size() + fault->value));
  if (fault != nullptr && kind == SiTefFault::kShortLength) {
    // Cut or zero-padded so that the new length word is honest: a value of 10 sends 12 bytes.
    f.resize(static_cast<std::size_t>(fault->value) + 2);
    putWord(f, 0, static_cast<std::uint32_t>(fault->value));
  }
  // Has to follow all changes to the frame, since each scrambled byte depends on the one before
  // it.
  if (scrambled_) scrambleFrom2(f);

  if (fault == nullptr || kind == SiTefFault::kWrongSequence || kind == SiTefFault::kFunction15 ||
      kind == SiTefFault::kShortLength || kind == SiTefFault::kPayloadBeyond ||
      kind == SiTefFault::kStallReading)
    return server_.send(c->socket, f.data(), f.size());
  if (kind == SiTefFault::kCloseMidReply) {
    // The value is a byte count within the frame and is not checked here.
    server_.send(c->socket, f.data(), static_cast<std::size_t>(fault->value));
    return false;
  }
  if (kind == SiTefFault::kByteByByte) {
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (!server_.send(c->socket, &f[i], 1)) return false;
      server_.pause(1);
    }
    return true;
  }
  // kPieces: the first piece now, the others when the test releases them.
  const std::size_t count = fault->value > 1 ? static_cast<std::size_t>(fault->value) : 3;
  // Rounded up: 32 bytes in 3 pieces go as 11, 11 and 10. The rounding can give fewer pieces than
  // asked, as 32 bytes in 20 go as 16 pieces of 2.
  const std::size_t size = (f.size() + count - 1) / count;
  // Held through the first send, so releasePiece() cannot put the second piece on the wire ahead
  // of it.
  std::lock_guard<std::mutex> lock(mutex_);
  pieces_.clear();
  for (std::size_t at = 0; at < f.size(); at += size)
    pieces_.emplace_back(f.begin() + static_cast<std::ptrdiff_t>(at),
                         f.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, f.size())));
  piecesTo_ = c;
  const std::vector<std::uint8_t> first = std::move(pieces_.front());
  pieces_.pop_front();
  return server_.send(c->socket, first.data(), first.size());
}

}  // namespace kx::testing
