// The frame of the data modules: the folders of message 0x101, the table of
// objects the front-end creates and destroys by message, and the data-object
// messages 0x102 to 0x10D served on those objects.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "kx/data/dados.h"

namespace kx::data {

// The two data folders, copied from the front-end's block.
struct Folders {
  char first[kFolderSize] = {};
  char second[kFolderSize] = {};
};

// One object the front-end created.
class DataObject {
 public:
  virtual ~DataObject() = default;
  virtual bool open(const Folders& folders) = 0;
  virtual void close() = 0;
  // Selects the index (Indice + 1) and moves by the position code; true when
  // a record is current afterwards.
  virtual bool read(std::int32_t indexNumber, std::int32_t position, const char* key) = 0;
  // The first record at or after the key.
  virtual bool locate(std::int32_t indexNumber, const char* key) = 0;
  virtual void exportTo(void* record) = 0;
  // 1 when the second folder holds another version of the object's file.
  virtual bool differs(const Folders& folders) = 0;
  virtual bool refresh(const Folders& folders) = 0;
  virtual bool fileDate(const Folders& folders, REGDATAARQUIVO* out) = 0;
  virtual bool range(const char* lower, const char* upper) = 0;
  // 1 matches, -1 does not, 0 not applicable.
  virtual std::int32_t checkValue(const char* text) = 0;
};

class DataFrame {
 public:
  static constexpr int kObjectSlots = 20;

  DataFrame() = default;
  virtual ~DataFrame() = default;
  DataFrame(const DataFrame&) = delete;
  DataFrame& operator=(const DataFrame&) = delete;

  // Serves a data message; nullopt for a number the frame does not define.
  std::optional<std::int32_t> serve(std::uint32_t message, DRVPARAM p1, DRVPARAM p2);
  // DM_FREE: closes and destroys every object left.
  void destroyAll();

  const Folders& folders() const { return folders_; }
  int objectCount() const;

 protected:
  // The object of a kind, or null with the refusal (DADOS_OBJETO_INVALIDO for
  // an unknown kind).
  virtual std::unique_ptr<DataObject> makeObject(std::int32_t kind, std::int32_t* refusal) = 0;
  // Writes the module's last error text into `out` (kErrorTextSize bytes).
  // `object` is null unless errorTextOfObject() asks for the request's object.
  virtual std::int32_t errorLiteral(DataObject* object, char* out) = 0;
  // Text modules keep one error for the module and never read p1 for it.
  virtual bool errorTextOfObject() const { return false; }
  // Takes the front-end's store-access context (null: the module's own).
  virtual void selectContext(KXRFCONTEXT* context) = 0;
  // What a full object table answers.
  virtual std::int32_t tableFullResult() const { return DADOS_SEM_MEMORIA; }
  // 0x108 and 0x10D: modules without those checks answer 0.
  virtual std::int32_t verifyLoad(DataObject& object) { return object.differs(folders_) ? 1 : 0; }
  virtual std::int32_t checkValue(DataObject& object, const char* text) {
    return object.checkValue(text);
  }
  // 0x10C: a module without ranges answers its own refusal.
  virtual std::int32_t range(DataObject& object, const char* lower, const char* upper) {
    return object.range(lower, upper) ? DADOS_OK : DADOS_ERRO;
  }
  virtual std::int32_t fileDate(DataObject& object, REGDATAARQUIVO* out) {
    return out != nullptr && object.fileDate(folders_, out) ? DADOS_OK : DADOS_ERRO;
  }
  // For a module's own messages on objects: the object the request names,
  // only when it is one of ours (null otherwise).
  DataObject* objectOf(const REQDADOS* request) const { return find(request); }

 private:
  std::int32_t setFolders(const DIRDADOS* block);
  std::int32_t create(REQDADOS* request);
  std::int32_t destroy(REQDADOS* request);
  std::int32_t onObject(std::uint32_t message, REQDADOS* request, DRVPARAM p2);
  static constexpr std::size_t kNoSlot = kObjectSlots;
  // The slot of the object named by the request, only when it is one of
  // ours; kNoSlot otherwise.
  std::size_t slotOf(const REQDADOS* request) const;
  // The object named by the request, only when it is one of ours.
  DataObject* find(const REQDADOS* request) const;

  Folders folders_;
  std::array<std::unique_ptr<DataObject>, kObjectSlots> objects_;
};

}  // namespace kx::data
