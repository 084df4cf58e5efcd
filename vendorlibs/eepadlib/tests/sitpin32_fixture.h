// sitpin32.dll loaded from a checkout folder with the stand-in pad library
// beside it; its calls found by their plain names, as a caller finds them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kx/eepadlib/ppw32.h"
#include "kx/platform/library.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/standins/ppw32_standin.h"
#include "kx/testing/temp_folder.h"

namespace eepad_test {

using namespace kx::testing::standins;

using RetProc = void(KX_STDCALL*)(char*);
using TextRetProc = void(KX_STDCALL*)(const char*, char*);
using OutRetProc = void(KX_STDCALL*)(char*, char*);
using TracksProc = void(KX_STDCALL*)(char*, char*, char*);
using RequestProc = void(KX_STDCALL*)(const char*, const char*, const char*, char*);
using BlockProc = void(KX_STDCALL*)(const char*, const char*, char*);
using Config2Proc = void(KX_STDCALL*)(std::int32_t, std::int32_t, char*);
using Config3Proc = void(KX_STDCALL*)(std::int32_t, std::int32_t, std::int32_t, char*);
using FinishProc = void(KX_STDCALL*)();

class Sitpin32 {
 public:
  // `padLibrary`: the test-module file placed beside sitpin32.dll ("" none).
  explicit Sitpin32(const std::string& padLibrary = "ppw32/ppw32.dll")
      : checkout_(setup(padLibrary)) {
    // The call log goes to drive C: (POSIX has no current drive).
    drive_.emplace("KX_DRIVE_C", logDrive_.native());
    logDrive_.makeFolder("tmp");
    // The call log is on the current drive: on Windows, the checkout's.
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(checkout_.folder());
    library_ = kx::platform::loadLibrary(checkout_.windowsPath("sitpin32.dll").c_str());
    if (!padLibrary.empty()) {
      pad_ = kx::platform::loadLibrary(checkout_.windowsPath("ppw32.dll").c_str());
    }
  }
  ~Sitpin32() {
    if (library_ != nullptr) kx::platform::freeLibrary(library_);
    if (pad_ != nullptr) kx::platform::freeLibrary(pad_);
    std::filesystem::current_path(previousFolder_);
  }

  bool loaded() const { return library_ != nullptr; }
  // A call by its name; a missing one fails the test and is replaced by
  // one that answers "##".
  template <typename Proc>
  Proc proc(const char* name) const {
    auto found = reinterpret_cast<Proc>(kx::platform::libraryProc(library_, name));
    if (found == nullptr) ADD_FAILURE() << name << " is not exported";
    return found;
  }
  // The stand-in's script and record; null without a pad library.
  PpwStandinState* pad() const {
    if (pad_ == nullptr) return nullptr;
    auto get = reinterpret_cast<PpwStandinProc>(kx::platform::libraryProc(pad_, kPpwStandinExport));
    return get != nullptr ? get() : nullptr;
  }

  // The calls, each answering its two-digit code as a string.
  std::string ret(const char* name) {
    char code[3] = "##";
    if (auto call = proc<RetProc>(name)) call(code);
    return std::string(code, 2);
  }
  std::string text(const char* name, const char* text) {
    char code[3] = "##";
    if (auto call = proc<TextRetProc>(name)) call(text, code);
    return std::string(code, 2);
  }
  std::string out(const char* name, std::string* data) {
    char code[3] = "##";
    char buffer[256];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    buffer[0] = '\0';
    if (auto call = proc<OutRetProc>(name)) call(buffer, code);
    if (data != nullptr) *data = buffer;
    return std::string(code, 2);
  }
  std::string tracks(std::string* track1, std::string* track2) {
    char code[3] = "##";
    char t1[256] = "";
    char t2[256] = "";
    if (auto call = proc<TracksProc>("SEObtemTrilha1_2")) call(t1, t2, code);
    if (track1 != nullptr) *track1 = t1;
    if (track2 != nullptr) *track2 = t2;
    return std::string(code, 2);
  }
  std::string request(const char* card, const char* display, const char* key) {
    char code[3] = "##";
    if (auto call = proc<RequestProc>("SESolicitaSenhaDedicado")) call(card, display, key, code);
    return std::string(code, 2);
  }
  std::string block(const char* block, const char* display) {
    char code[3] = "##";
    if (auto call = proc<BlockProc>("SESolicitaSenhaProprietaria")) call(block, display, code);
    return std::string(code, 2);
  }
  void finish() {
    if (auto call = proc<FinishProc>("SEFinalizar")) call();
  }

  const kx::testing::TempFolder& logDrive() const { return logDrive_; }
  const kx::testing::CheckoutFixture& checkout() const { return checkout_; }

 private:
  static kx::testing::CheckoutSetup setup(const std::string& padLibrary) {
    kx::testing::CheckoutSetup s;
    s.stagedFiles = {"sitpin32.dll"};
    if (!padLibrary.empty()) s.testModules = {padLibrary};
    return s;
  }

  kx::testing::CheckoutFixture checkout_;
  kx::testing::TempFolder logDrive_;
  std::optional<kx::testing::ScopedEnv> drive_;
  std::filesystem::path previousFolder_;
  kx::platform::LibraryHandle library_ = nullptr;
  kx::platform::LibraryHandle pad_ = nullptr;
};

}  // namespace eepad_test
