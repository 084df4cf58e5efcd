// An update package (TArquivoKXP): the information block and, on request,
// the data block's zip in a temporary file of its own.
#pragma once
#include <string>
#include <vector>

#include "kx/platform/file.h"
#include "kx/upgrader/package_format.h"
#include "kx/upgrader/version_kxp.h"

namespace kx::upgrader {

class ArquivoKxp {
 public:
  explicit ArquivoKxp(PackageFormat format = {}) : format_(format) {}
  ~ArquivoKxp();
  ArquivoKxp(const ArquivoKxp&) = delete;
  ArquivoKxp& operator=(const ArquivoKxp&) = delete;

  // Reads the package at `path` (a Windows path); without `infoOnly` also
  // writes the data block's zip to tempZip(). Throws PackageError; a failed
  // read leaves no temporary file behind. Messages name `shownName` when
  // given (a private copy is read for the package it copies).
  void read(const std::string& path, bool infoOnly, const std::string& shownName = {});

  // The zip of the last full read: a file of this object's own, created
  // exclusively in the temporary folder and deleted with the object.
  const std::string& tempZip() const { return tempZip_; }

  VersaoKxp idVersao;
  VersaoKxp idVersaoMinima;
  bool options[3] = {};
  std::string scriptInicial, scriptFinal;
  std::vector<std::string> msgOperador, descricao;
  kx::platform::CalendarTime date;

 private:
  void forgetTempZip();
  void takeInfo(const std::string& text);

  PackageFormat format_;
  std::string tempZip_;
};

}  // namespace kx::upgrader
