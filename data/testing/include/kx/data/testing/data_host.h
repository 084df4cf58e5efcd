// A host for data modules in tests: loads a ".d32", sends the data-object
// messages as the front-end does, and puts guard bytes after every record,
// block and text buffer it passes, so a module that writes past a record is
// caught (the test fails with the record's name).
#pragma once
#include <cstdint>
#include <string>

#include "kx/data/dados.h"
#include "kx/driverproc.h"
#include "kx/testing/guarded.h"
#include "kx/testing/module_host.h"

namespace kx::data::testing {

using kx::testing::Guarded;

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
