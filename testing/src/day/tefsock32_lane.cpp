/*
 * Runs a card payment through tefsock32.dll against a SiTef server inside this process: connect,
 * transaction, its end, an undo and the disconnect. connect() prepares the folder, loads the
 * library and looks up its calls; the later steps use those pointers without further checks.
 * Requests go out through an Envia call and are answered through a Recebe call, polled until
 * something arrives. The server object keeps a log of the requests, from which the steps take
 * sequence numbers, and a list of problems that the last step checks.
 */
#include "kx/testing/day/tefsock32_lane.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "kx/platform/environment.h"
#include "kx/platform/library.h"
#include "kx/platform/path.h"
#include "kx/tefsock32/api.h"
#include "kx/testing/sitef_server.h"

namespace kx::testing::day {
namespace {

namespace plat = kx::platform;

constexpr const char* kEstablishment = "00000123";
constexpr const char* kField8 = "CAIXA001";

// Polls a receive call as the front-end does, without pause, for at most
// three seconds of real time (the stand-in runs on real threads).
template <typename Call>
std::int32_t poll(Call call) {
  // A steady clock, so that setting the system time cannot stretch or cut the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    const std::int32_t r = call();
    // An answer of 0 means nothing has come yet; another value, good or bad, is returned at once.
    // When time runs out the 0 itself goes back, and the callers' tests (got <= 0, got != 1) turn
    // it into a failure. The call is made at least once.
    if (r != 0 || std::chrono::steady_clock::now() > end) return r;
    std::this_thread::yield();
  }
}

class TefSock32Lane : public Lane {
 public:
  explicit TefSock32Lane(std::string folder) : folder_(std::move(folder)) {}
  ~TefSock32Lane() override {
    // The function pointers lead into the library, so the disconnect must come before it is freed.
    // desconecta_ can be null here when the library loaded but lacked that call.
    if (library_ != nullptr) {
      if (desconecta_ != nullptr) desconecta_();
      plat::freeLibrary(library_);
    }
  }

  // The order matters beyond the connection: undo() expects to be the third request in the
  // server's log, after the transaction and its end.
  std::vector<Step> steps() override {
    return {
        {"sitef", "SiTef server stand-in on loopback, tefsock32.dll connects scrambled",
         [this] { return connect(); }},
        {"sitef", "card transaction (function 3, R$ 25,90)", [this] { return transaction(); }},
        {"sitef", "end of the transaction", [this] { return end(); }},
        {"sitef", "undo of the last transaction", [this] { return undo(); }},
        {"sitef", "disconnect; every frame the server read was sound",
         [this] { return disconnect(); }},
    };
  }

 private:
  template <typename T>
  T proc(const char* name) {
    // The lookup gives an untyped address. The callers take T from the declarations in api.h with
    // decltype, so the signatures follow the header without linking to the library.
    return reinterpret_cast<T>(plat::libraryProc(library_, name));
  }

  Outcome connect() {
    // Set before the library connects, so that the connection is scrambled from its start.
    server_.setScrambled(true);
    // The sequence-number file goes to the checkout folder; the settings
    // file beside it names the stand-in's port and is read from the
    // current folder at the connect.
    // TEMP is read when the library is loaded; the day's own TEMP comes back
    // right after.
    const char* dayTemp = std::getenv("TEMP");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // environment is changed.
    const std::optional<std::string> savedTemp =
        dayTemp != nullptr ? std::optional<std::string>(dayTemp) : std::nullopt;
    plat::setEnvironment("TEMP", plat::windowsForm(folder_).c_str());
    // The temporary stream closes at the end of the statement, so the settings are on disk before
    // conecta_ is called. The port is known only at run time, which is why the file is written
    // here.
    std::ofstream(folder_ + "tefsock32.ini", std::ios::binary)
        << "[tefsock32]\r\nPORTA_SITEF=" << server_.port() << "\r\nTIMEOUT_CONEXAO=5\r\n";
    library_ = plat::loadLibrary((folder_ + "tefsock32.dll").c_str());
    // Restored before the handle is checked, so a library that does not load leaves the day's TEMP
    // as it was.
    plat::setEnvironment("TEMP", savedTemp ? savedTemp->c_str() : nullptr);
    if (library_ == nullptr) return Outcome::failed("tefsock32.dll does not load");
    conecta_ = proc<decltype(&ConectaSiTef)>("ConectaSiTef");
    enviaTrn_ = proc<decltype(&EnviaTrnSiTef)>("EnviaTrnSiTef");
    recebeTrn_ = proc<decltype(&RecebeTrnSiTef)>("RecebeTrnSiTef");
    enviaFim_ = proc<decltype(&EnviaFimTrnSiTef)>("EnviaFimTrnSiTef");
    recebeFim_ = proc<decltype(&RecebeFimTrnSiTef)>("RecebeFimTrnSiTef");
    enviaDesfaz_ = proc<decltype(&EnviaDesfazimentoSiTef)>("EnviaDesfazimentoSiTef");
    recebeDesfaz_ = proc<decltype(&RecebeRespostaDesfazimento)>("RecebeRespostaDesfazimento");
    desconecta_ = proc<decltype(&DesconectaSiTef)>("DesconectaSiTef");
    // All eight are checked together; a missing one ends the run here and not as a call through a
    // null pointer in a later step.
    if (!conecta_ || !enviaTrn_ || !recebeTrn_ || !enviaFim_ || !recebeFim_ || !enviaDesfaz_ ||
        !recebeDesfaz_ || !desconecta_)
      return Outcome::failed("tefsock32.dll lacks one of its calls");
    // The current folder belongs to the whole process. It is changed only around the connect and
    // put back before the answer is judged, so a refused connection does not leave it changed.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    const std::int32_t r = conecta_("127.0.0.1", kEstablishment, 1, 1);
    std::filesystem::current_path(saved);
    if (r != 0) return Outcome::failed("ConectaSiTef answered " + std::to_string(r));
    return Outcome::passed("0").detail("port " + std::to_string(server_.port()));
  }

  Outcome transaction() {
    // Queued before the request is sent, so the server has its reply ready when the request
    // arrives.
    server_.addReply({0, 1, "APROVADA|NSU 000123"});
    // An array and not a pointer, so that sizeof gives its length: 22 bytes with the terminator,
    // of which 21 are sent. The 2590 is the amount in cents, R$ 25,90, and is also passed as a
    // number.
    char payload[] = "VALOR=2590|PARCELAS=1";
    const std::int32_t sent =
        enviaTrn_(3, 2590, 1, payload, static_cast<std::uint16_t>(sizeof payload - 1), kField8);
    if (sent != 0) return Outcome::failed("EnviaTrnSiTef answered " + std::to_string(sent));
    char reply[128] = {};
    // Started at -1, so that a code of 0 can only come from the receive call.
    std::int16_t code = -1, value = -1;
    const std::int32_t got = poll([&] { return recebeTrn_(reply, sizeof reply, &code, &value); });
    // A positive answer is the length of the reply. The text is built from that length below and
    // does not depend on a terminator.
    if (got <= 0) return Outcome::failed("RecebeTrnSiTef answered " + std::to_string(got));
    if (code != 0) return Outcome::failed("the server's code is " + std::to_string(code));
    return Outcome::passed("envia 0, recebe " + std::to_string(got))
        .detail("reply: " + std::string(reply, static_cast<std::size_t>(got)) + ", code " +
                std::to_string(code))
        .detail("sequence number " + std::to_string(lastSequence()));
  }

  Outcome end() {
    // Names the same amount and the same number, 000123, as the transaction and its reply; they
    // have to be changed together.
    const std::int32_t sent = enviaFim_(5, 2590, kField8, "0001", "01", "000123");
    if (sent != 0) return Outcome::failed("EnviaFimTrnSiTef answered " + std::to_string(sent));
    const std::int32_t got = poll([&] { return recebeFim_(); });
    // Unlike recebeTrn_, this call has no text to return: 1 is the success, and 0 after the wait
    // means that no answer came.
    if (got != 1) return Outcome::failed("RecebeFimTrnSiTef answered " + std::to_string(got));
    return Outcome::passed("envia 0, recebe 1")
        .detail("sequence number " + std::to_string(lastSequence()));
  }

  Outcome undo() {
    // Repeats the function, the amount in cents and the third value of the transaction, with a
    // null payload of length 0.
    const std::int32_t sent = enviaDesfaz_(3, 2590, 1, nullptr, 0, kField8);
    if (sent != 0)
      return Outcome::failed("EnviaDesfazimentoSiTef answered " + std::to_string(sent));
    // The log is looked at first and waited on only if the third request is not there yet, for at
    // most 3000 ms. This tells an undo that was never received from one that was not answered.
    if (server_.requestLog().size() < 3 && !server_.waitRequests(3, 3000))
      return Outcome::failed("the undo never reached the server");
    const std::int32_t got = poll([&] { return recebeDesfaz_(); });
    if (got != 1)
      return Outcome::failed("RecebeRespostaDesfazimento answered " + std::to_string(got));
    return Outcome::passed("envia 0, recebe 1")
        .detail("undo sequence number " + std::to_string(lastSequence()));
  }

  Outcome disconnect() {
    const std::int32_t r = desconecta_();
    if (r != 0) return Outcome::failed("DesconectaSiTef answered " + std::to_string(r));
    // Checked at the end, so that a bad frame from an earlier step fails the run even if that step
    // got its answer. Only the first problem is shown.
    const std::vector<std::string> problems = server_.problems();
    if (!problems.empty()) return Outcome::failed("the server found: " + problems.front());
    return Outcome::passed("0").detail(std::to_string(server_.requests()) + " frames checked");
  }

  int lastSequence() {
    // The steps call this after their answer has come, so the last entry is their own request. An
    // empty log gives -1.
    const auto log = server_.requestLog();
    return log.empty() ? -1 : log.back().sequence;
  }

  std::string folder_;
  // The destructor's body frees the library before members are destroyed, so the server is still
  // there when the library disconnects.
  SiTefServer server_;
  plat::LibraryHandle library_ = nullptr;
  // This pointer and those below stay null until connect() fills them, and are valid only while
  // library_ is loaded.
  decltype(&ConectaSiTef) conecta_ = nullptr;
  decltype(&EnviaTrnSiTef) enviaTrn_ = nullptr;
  decltype(&RecebeTrnSiTef) recebeTrn_ = nullptr;
  decltype(&EnviaFimTrnSiTef) enviaFim_ = nullptr;
  decltype(&RecebeFimTrnSiTef) recebeFim_ = nullptr;
  decltype(&EnviaDesfazimentoSiTef) enviaDesfaz_ = nullptr;
  decltype(&RecebeRespostaDesfazimento) recebeDesfaz_ = nullptr;
  decltype(&DesconectaSiTef) desconecta_ = nullptr;
};

}  // namespace

std::unique_ptr<Lane> makeTefSock32Lane(const std::string& folder) {
  return std::make_unique<TefSock32Lane>(folder);
}

}  // namespace kx::testing::day
