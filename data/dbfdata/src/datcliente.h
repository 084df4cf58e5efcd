// The customers allowed to buy: pdvln.txt, fixed-length lines sorted by a
// 16-character key, searched by halves. No table and no connection.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "kx/data/frame.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::data {

class DATCLIENTE final : public DataObject {
 public:
  static constexpr std::size_t kKeyLength = 16;
  static constexpr std::size_t kCodeLength = 17;
  // Characters of a line before its line end (CR LF).
  static constexpr std::int32_t kMaxLine = 40;
  static constexpr std::int32_t kMinLine = 18;
  static constexpr std::int32_t kProbeBytes = 1022;

  ~DATCLIENTE() override { Fecha(); }

  std::int32_t Conecta(const char* directory);
  std::int32_t Abre();
  void Fecha();
  std::int32_t Le(const char* key);
  std::int32_t Existe(const char* key);
  std::int32_t NRegistros() const { return count_; }
  bool Atualiza(const char* secondDirectory);
  std::int32_t lastResult() const { return last_; }

  bool open(const Folders& folders) override;
  void close() override { Fecha(); }
  bool read(std::int32_t indexNumber, std::int32_t position, const char* key) override;
  bool locate(std::int32_t indexNumber, const char* key) override;
  void exportTo(void* record) override;
  bool differs(const Folders&) override { return false; }
  bool refresh(const Folders& folders) override { return Atualiza(folders.second); }
  bool fileDate(const Folders&, REGDATAARQUIVO*) override { return false; }
  bool range(const char*, const char*) override { return false; }
  std::int32_t checkValue(const char*) override { return 0; }

 private:
  // The line whose key equals `key` (16 characters), or -1.
  std::int32_t search(const char* key);
  std::int32_t find(const char* key);

  std::string directory_;
  KXHANDLE file_ = 0;
  std::int32_t lineLength_ = 0;
  std::int32_t count_ = 0;
  std::int32_t last_ = 0;
  std::array<char, kMaxLine + 1> line_{};
  bool allowed_ = false;
};

}  // namespace kx::data
