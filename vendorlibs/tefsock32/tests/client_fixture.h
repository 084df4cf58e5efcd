// tefsock32.dll as its caller has it: loaded by name from the stage, with
// TEMP set to a folder of the test's own and ".\tefsock32.ini" in the
// current folder naming the port of a SiTef server stand-in.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "kx/platform/library.h"
#include "kx/tefsock32/api.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/sitef_server.h"
#include "kx/testing/temp_folder.h"

namespace kx::tefsock32::test {

using kx::testing::SiTefFault;
using kx::testing::SiTefFaultRule;
using kx::testing::SiTefReply;
using kx::testing::SiTefRequest;
using kx::testing::SiTefServer;

inline std::string stageFolder() {
  const char* stage = std::getenv("KX_STAGE_DIR");
  return stage != nullptr ? stage : "";
}

// The calls of one loaded copy of the library.
class Library {
 public:
  Library() {
    handle_ = kx::platform::loadLibrary((stageFolder() + "/tefsock32.dll").c_str());
    if (handle_ == nullptr) {
      ADD_FAILURE() << "tefsock32.dll does not load from " << stageFolder();
      return;
    }
    conecta = proc<decltype(&ConectaSiTef)>("ConectaSiTef");
    enviaTrn = proc<decltype(&EnviaTrnSiTef)>("EnviaTrnSiTef");
    recebeTrn = proc<decltype(&RecebeTrnSiTef)>("RecebeTrnSiTef");
    enviaFim = proc<decltype(&EnviaFimTrnSiTef)>("EnviaFimTrnSiTef");
    enviaFimZ = proc<decltype(&EnviaFimTrnSiTefZ)>("EnviaFimTrnSiTefZ");
    recebeFim = proc<decltype(&RecebeFimTrnSiTef)>("RecebeFimTrnSiTef");
    enviaDesfaz = proc<decltype(&EnviaDesfazimentoSiTef)>("EnviaDesfazimentoSiTef");
    recebeDesfaz = proc<decltype(&RecebeRespostaDesfazimento)>("RecebeRespostaDesfazimento");
    desconecta = proc<decltype(&DesconectaSiTef)>("DesconectaSiTef");
  }
  ~Library() {
    if (handle_ != nullptr) kx::platform::freeLibrary(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename T>
  T proc(const char* name) const {
    void* address = kx::platform::libraryProc(handle_, name);
    if (address == nullptr) ADD_FAILURE() << "no export " << name;
    return reinterpret_cast<T>(address);
  }

  decltype(&ConectaSiTef) conecta = nullptr;
  decltype(&EnviaTrnSiTef) enviaTrn = nullptr;
  decltype(&RecebeTrnSiTef) recebeTrn = nullptr;
  decltype(&EnviaFimTrnSiTef) enviaFim = nullptr;
  decltype(&EnviaFimTrnSiTefZ) enviaFimZ = nullptr;
  decltype(&RecebeFimTrnSiTef) recebeFim = nullptr;
  decltype(&EnviaDesfazimentoSiTef) enviaDesfaz = nullptr;
  decltype(&RecebeRespostaDesfazimento) recebeDesfaz = nullptr;
  decltype(&DesconectaSiTef) desconecta = nullptr;

 private:
  kx::platform::LibraryHandle handle_ = nullptr;
};

// The current folder for one scope.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& native) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(native);
  }
  ~CurrentFolder() { std::filesystem::current_path(saved_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

// A reply is polled for as the caller would, without pause; the stand-in
// runs on real threads, so the wait has a real bound.
template <typename Call>
std::int32_t pollUntilAnswer(Call call, int boundMs = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    const std::int32_t r = call();
    if (r != 0 || std::chrono::steady_clock::now() > end) return r;
    std::this_thread::yield();
  }
}

class TefSockTest : public ::testing::Test {
 public:
  static constexpr const char* kEstablishment = "00000123";

  TefSockTest()
      : temp_(std::make_unique<kx::testing::TempFolder>()),
        tempEnv_("TEMP", temp_->windows()),
        cwd_(temp_->native()) {
    writeSettings(server_.port());
    library_ = std::make_unique<Library>();
  }

  kx::testing::TempFolder& temp() { return *temp_; }
  Library& lib() { return *library_; }
  SiTefServer& server() { return server_; }

  void writeSettings(std::uint16_t port, const char* extra = "") {
    temp().write("tefsock32.ini",
                 "[tefsock32]\r\nPORTA_SITEF=" + std::to_string(port) + "\r\n" + extra);
  }
  // Unloads the library and loads it again, as a caller that restarts.
  void reload() {
    library_.reset();
    library_ = std::make_unique<Library>();
  }
  std::int32_t connect(std::int16_t scramble = 0, const char* establishment = kEstablishment) {
    return lib().conecta("127.0.0.1", establishment, 7, scramble);
  }
  std::int32_t sendTransaction(std::string payload = "CARTAO", std::uint8_t function = 3) {
    return lib().enviaTrn(function, 100, 7, payload.data(),
                          static_cast<std::uint16_t>(payload.size()), "CAMPO008");
  }
  // The transaction reply's payload length, polled for; *payload gets it.
  // A reply expected to be dropped is polled for boundMs only.
  std::int32_t receiveTransaction(std::string* payload = nullptr, std::int16_t* code = nullptr,
                                  std::int16_t* value = nullptr, std::uint16_t size = 512,
                                  int boundMs = 3000) {
    std::string buffer(size, '\0');
    std::int16_t c = -1, v = -1;
    const std::int32_t r =
        pollUntilAnswer([&] { return lib().recebeTrn(buffer.data(), size, &c, &v); }, boundMs);
    if (payload != nullptr && r > 0) *payload = buffer.substr(0, static_cast<std::size_t>(r));
    if (code != nullptr) *code = c;
    if (value != nullptr) *value = v;
    return r;
  }
  // The last request the stand-in received (waits for the nth).
  SiTefRequest request(int nth) {
    EXPECT_TRUE(server().waitRequests(nth, 3000)) << "request " << nth << " never came";
    const auto log = server().requestLog();
    return log.size() >= static_cast<std::size_t>(nth) ? log[static_cast<std::size_t>(nth) - 1]
                                                       : SiTefRequest{};
  }
  std::string storedNumber() { return temp().read("tefsock32.Nid"); }

 private:
  SiTefServer server_;
  std::unique_ptr<kx::testing::TempFolder> temp_;
  kx::testing::ScopedEnv tempEnv_;
  CurrentFolder cwd_;
  std::unique_ptr<Library> library_;
};

// How long a reply that should be dropped is polled for.
inline constexpr int kDropPollMs = 300;

inline std::string le32(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

}  // namespace kx::tefsock32::test
