// securepad.d32: the PIN pad driver over the SiTef PIN pad interface
// (sitpin32.dll), and the pad layer's configuration files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "kx/fiscal/libload.h"
#include "kx/module_entry.h"
#include "kx/peripherals/pinpad.h"
#include "kx/platform/abi.h"
#include "pad_settings.h"

namespace kx::securepad {

// The nine calls of the interface that the driver binds.
struct SitpinCalls {
  using Request = void(KX_STDCALL*)(const char*, const char*, const char*, char*);
  using Out = void(KX_STDCALL*)(char*, char*);
  using Text = void(KX_STDCALL*)(const char*, char*);
  using Ret = void(KX_STDCALL*)(char*);
  using Tracks = void(KX_STDCALL*)(char*, char*, char*);
  using Finish = void(KX_STDCALL*)();

  Request solicitaSenhaDedicado = nullptr;
  Out obtemSenha = nullptr;
  Text solicitaConf = nullptr;
  Ret obtemConf = nullptr;
  Text msgPadrao = nullptr;
  Ret solicitaTrilha1_2 = nullptr;
  Tracks obtemTrilha1_2 = nullptr;
  Finish finalizar = nullptr;
  Text solicitaTrilhas = nullptr;
};

class SecurePad final : public kx::module::Module {
 public:
  SecurePad() : Module("PINPAD") {}
  ~SecurePad() override;

  // Writes ppvisa.ini, section CliSiTef and clisitef.ini from the settings.
  void writeFiles();
  PadSettings& settings() { return settings_; }

 protected:
  std::int32_t onLoad(std::uint32_t driverId) override;
  std::int32_t onOpen(std::uint32_t driverId, const char* classKey, DRVPARAM openArg) override;
  std::int32_t onClose(std::uint32_t driverId) override;
  std::int32_t onConfigure(std::uint32_t driverId, DRVPARAM parentWindow) override;
  std::int32_t onInstall(std::uint32_t driverId) override;
  std::int32_t onRemove(std::uint32_t driverId) override;
  std::optional<std::int32_t> onMessage(const kx::module::Message& m) override;

 private:
  // Bound and not waiting to be freed.
  bool bound() const { return library_ != nullptr && !freePending_; }
  bool bind();
  // Frees the library now, or when the pad call that is running returns.
  void release();
  void freeNow();

  // Runs one library call with its RetornoSE; keeps the code and maps it.
  template <typename Call>
  std::int32_t callPad(Call call);

  std::int32_t senha(PINPAD_SENHA* record);
  std::int32_t confirma(const char* text);
  std::int32_t mensagem(const char* text);
  std::int32_t trilhas(char* buffer);
  std::int32_t textoErro(char* buffer, DRVPARAM size) const;

  kx::fiscal::LIBHANDLE library_ = nullptr;
  SitpinCalls calls_;
  std::uint32_t lastCode_ = 0;
  std::string trackMode_ = "1";
  PadSettings settings_;
  // Pad calls under way: a message handler run inside one may close the
  // driver, and the library must outlive the call.
  std::uint32_t callDepth_ = 0;
  bool freePending_ = false;
};

// Runs dialog 1; 1 when confirmed (the files are then written), else 0.
std::int32_t runPadDialog(SecurePad& pad, void* parent);

// The result for the front-end of a RetornoSE code.
std::int32_t mappedResult(std::uint32_t code);
// DrvPINPAD_TextoErro's text for the last code.
std::string errorText(bool bound, std::uint32_t code);

}  // namespace kx::securepad
