// ARQ_PROTOCOLO: a request dropped as a file into a send folder and its
// answer awaited in a receive folder, both reached through the store-access
// path API (a local folder, a share or a store-server location). Requests
// are prepared and answers read in a local file of the system's temporary
// folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kx::data {

class ARQ_PROTOCOLO {
 public:
  ARQ_PROTOCOLO(bool trace, std::function<void(std::uint32_t)> pause);
  virtual ~ARQ_PROTOCOLO();
  ARQ_PROTOCOLO(const ARQ_PROTOCOLO&) = delete;
  ARQ_PROTOCOLO& operator=(const ARQ_PROTOCOLO&) = delete;

  // Normalizes and keeps the folder (null name: "x.txt"); false when the
  // folder and name would not fit their 127 characters.
  bool setSendFolder(const char* folder, const char* name);
  bool setReceiveFolder(const char* folder, const char* name);

  // Clears the way for a request; false with the last error set.
  bool startRequest();
  // Delivers `request` into the send folder in one step.
  bool send(const std::string& request);
  // Polls every 500 ms for an answer whose writer is done; its bytes.
  bool waitForAnswer(std::uint32_t timeOut, bool deleteAnswer, std::string* answer);
  // Forgets the local file and the last error.
  void close();

  const std::string& lastError() const { return lastError_; }

 private:
  bool failWith(const char* text);
  void traceLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  std::string sendPath() const { return sendFolder_ + sendName_; }
  std::string receivePath() const { return receiveFolder_ + receiveName_; }

  bool trace_;
  std::function<void(std::uint32_t)> pause_;
  std::string sendFolder_;
  std::string receiveFolder_;
  std::string sendName_ = "x.txt";
  std::string receiveName_ = "x.txt";
  std::string localFile_;
  std::string lastError_;
  bool requestOpen_ = false;
};

}  // namespace kx::data
