// The process's one connection to the SiTef server and what goes with it:
// the caller's terminal, establishment code and scramble choice, the current
// sequence number and the replies collected so far.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "kx/platform/socket.h"
#include "reply_reader.h"
#include "sequence_store.h"
#include "settings.h"

namespace kx::tefsock32 {

// What a send builds: a transaction-like frame with its options.
struct Request {
  std::uint8_t type = 0;
  std::uint8_t function = 0;
  std::uint16_t valueA = 0;
  std::uint16_t valueB = 0;
  const char* field8 = nullptr;
  std::uint8_t* payload = nullptr;  // changed in place when bars are replaced
  std::uint16_t payloadLength = 0;
  bool replaceBars = false;
  bool checkEstablishment = false;
};

class Client {
 public:
  ~Client();

  std::int32_t connect(const char* host, const char* establishment, std::uint16_t terminal,
                       std::uint16_t scramble);
  void disconnect();

  std::int32_t sendTransaction(Request request);
  std::int32_t sendEnd(std::uint8_t type, std::uint16_t valueA, const char* field8,
                       const char* text4, const char* text2, const char* text6);
  std::int32_t sendUndo(Request request);

  std::int32_t receiveTransaction(char* buffer, std::uint16_t size, std::int16_t* code,
                                  std::int16_t* value);
  std::int32_t receiveEnd();
  std::int32_t receiveUndo();

  // The platform's notices of the process and its threads coming and going:
  // the sequence number is read again from its file. The file's path is
  // built from TEMP only when the library is loaded into the process: a
  // thread's notice runs on that thread, beside a call the caller may be
  // making, and must not rebuild what that call is using; nor may it forget
  // a number the file could not keep.
  void reloadSequence(bool locate);

 private:
  bool connected() const { return socket_ != kx::platform::kInvalidSocket; }
  std::uint8_t nextSequence();
  bool establishmentValid() const;
  std::int32_t send(const Request& request, std::uint8_t sequence);
  // 1 a usable reply in `reader`'s frame (unscrambled), 0 none yet or
  // dropped, -1 disconnected, -2 no memory.
  std::int32_t receive(ReplyReader& reader);

  kx::platform::SocketHandle socket_ = kx::platform::kInvalidSocket;
  bool socketsStarted_ = false;
  std::uint16_t terminal_ = 0;
  bool scramble_ = false;
  char establishment_[8] = {};
  std::atomic<std::int32_t> current_{-1};
  SequenceStore store_;
  ReplyReader transactionReply_;
  ReplyReader otherReply_;  // end-of-transaction and undo replies
  std::vector<std::uint8_t> reply_;
};

Client& client();

}  // namespace kx::tefsock32
