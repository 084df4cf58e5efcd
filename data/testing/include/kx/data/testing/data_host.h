// A host for data modules in tests: loads a ".d32", sends the data-object
// messages as the front-end does, and puts guard bytes after every record,
// block and text buffer it passes, so a module that writes past a record is
// caught (the test fails with the record's name).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kx/data/dados.h"
#include "kx/driverproc.h"
#include "kx/testing/module_host.h"

namespace kx::data::testing {

// A caller-owned buffer of `size` bytes followed by guard bytes.
class Guarded {
 public:
  static constexpr std::size_t kGuardBytes = 32;
  static constexpr std::uint8_t kGuard = 0xA5;

  Guarded(std::string name, std::size_t size, std::uint8_t fill = 0xCC);
  void* data() { return bytes_.data(); }
  const void* data() const { return bytes_.data(); }
  std::size_t size() const { return size_; }
  template <typename T>
  T as() const {
    T value;
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(&value, bytes_.data(), sizeof value < size_ ? sizeof value : size_);
    return value;
  }
  // Fills the record part again (the guard stays).
  void fill(std::uint8_t value);
  // True when every guard byte is intact; reports the record otherwise.
  bool check() const;
  // True when the record part still holds `value` in every byte.
  bool untouched(std::uint8_t value) const;

 private:
  std::string name_;
  std::size_t size_;
  std::vector<std::uint8_t> bytes_;
};

class DataHost {
 public:
  // Loads the module as the front-end does and sends DM_LOAD and DM_OPEN.
  explicit DataHost(const std::string& modulePath);
  // DM_CLOSE, DM_FREE, unload.
  ~DataHost();
  DataHost(const DataHost&) = delete;
  DataHost& operator=(const DataHost&) = delete;

  bool loaded() const { return started_; }
  kx::testing::ModuleHost& moduleHost() { return host_; }
  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0);

  std::int32_t folders(const std::string& first, const std::string& second,
                       KXRFCONTEXT* context = nullptr);
  // Creates an object; *object receives REQDADOS +109.
  std::int32_t create(std::int32_t kind, void** object);
  // Sends an object message with a fresh guarded REQDADOS.
  std::int32_t object(std::uint32_t message, void* object, std::int32_t index = 0,
                      std::int32_t position = POS_CHAVE, const std::string& key = "",
                      Guarded* record = nullptr, DRVPARAM p2 = 0,
                      REGDATAARQUIVO* fileDate = nullptr);
  std::int32_t read(void* object, std::int32_t index, std::int32_t position, const std::string& key,
                    Guarded* record) {
    return this->object(DrvDADOS_Le, object, index, position, key, record);
  }
  std::int32_t locate(void* object, std::int32_t index, const std::string& key, Guarded* record) {
    return this->object(DrvDADOS_Localiza, object, index, POS_CHAVE, key, record);
  }
  std::string errorText();
  std::int32_t fileDate(void* object, std::string* date, std::string* time);

 private:
  kx::testing::ModuleHost host_;
  bool started_ = false;
};

}  // namespace kx::data::testing
