// convdata's settings: the pharmacy-benefit services, section
// "Convenio Padrao" of the main setup file.
#pragma once
#include <cstdint>
#include <string>

namespace kx::data {

struct ConvSettings {
  static constexpr std::size_t kTextMax = 127;

  bool usaEPharma = false;
  bool epGerarTrace = false;
  std::string epArquivoTX = "c:\\e-pharma\\env\\x.txt";
  std::string epArquivoRX = "c:\\e-pharma\\rec\\x.txt";
  std::string epDirAutorizacao = "c:\\e-pharma\\int\\";
  std::uint32_t epTimeOut = 180000;
  std::string epComandoAtivacao = "c:\\e-pharma\\e-pharma.exe";
  bool usaVidaLink = true;
  bool vlGerarTrace = false;
  std::string vlDirIO = "d:\\servidor\\vidalink\\";
  std::uint32_t vlTimeOut = 180000;

  void load();
  void save() const;
};

}  // namespace kx::data
