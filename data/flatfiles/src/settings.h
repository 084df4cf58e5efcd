// flatfiles' settings, section DadosDoTerminal of the main setup file.
#pragma once

namespace kx::data {

struct FlatFilesSettings {
  bool semCodigoInterno = false;  // a product read by code looks the EAN index up
  bool vericarPlu = false;        // DrvDADOS_VerificaCarga compares file headers
  bool usarTPA = false;           // kinds 5 and 6 can be created

  void load();
  void save() const;
};

}  // namespace kx::data
