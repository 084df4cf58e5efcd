#include "kx/data/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kx::data {
namespace {

class NullObject : public DataObject {
 public:
  bool open(const Folders&) override { return true; }
  void close() override { ++closes; }
  bool read(std::int32_t, std::int32_t, const char* key) override {
    lastKey = key;
    return true;
  }
  bool locate(std::int32_t, const char*) override { return false; }
  void exportTo(void*) override {}
  bool differs(const Folders&) override { return false; }
  bool refresh(const Folders&) override { return true; }
  bool fileDate(const Folders&, REGDATAARQUIVO*) override { return false; }
  bool range(const char*, const char*) override { return false; }
  std::int32_t checkValue(const char*) override { return 0; }

  int closes = 0;
  std::string lastKey;
};

class TestFrame : public DataFrame {
 public:
  NullObject* last = nullptr;
  KXRFCONTEXT* context = nullptr;

 protected:
  std::unique_ptr<DataObject> makeObject(std::int32_t kind, std::int32_t* refusal) override {
    if (kind != 1) {
      *refusal = DADOS_OBJETO_INVALIDO;
      return nullptr;
    }
    auto object = std::make_unique<NullObject>();
    last = object.get();
    return object;
  }
  std::int32_t errorLiteral(DataObject*, char* out) override {
    std::strcpy(out, "x");
    return 0;
  }
  void selectContext(KXRFCONTEXT* c) override { context = c; }
};

// Folder texts longer than their buffers are cut with room for the NUL.
TEST(DataFrame, FolderCopiesLeaveRoomForTheNul) {
  TestFrame frame;
  std::string first(200, 'a');
  std::string second(127, 'b');
  auto* context = reinterpret_cast<KXRFCONTEXT*>(&frame);
  DIRDADOS block{first.data(), second.data(), 7, 8, context};
  EXPECT_EQ(frame.serve(DrvDADOS_Diretorios, reinterpret_cast<DRVPARAM>(&block), 0), 0);
  EXPECT_EQ(std::string(frame.folders().first), std::string(127, 'a'));
  EXPECT_EQ(std::string(frame.folders().second), second);
  EXPECT_EQ(frame.context, context);
  EXPECT_EQ(frame.serve(DrvDADOS_Diretorios, 0, 0), DADOS_OBJETO_INVALIDO);
}

TEST(DataFrame, KeyTextWithoutNulIsCut) {
  TestFrame frame;
  REQDADOS request{};
  request.Tipo = 1;
  ASSERT_EQ(frame.serve(DrvDADOS_CriaObjeto, reinterpret_cast<DRVPARAM>(&request), 0), 0);
  std::memset(request.Chave, 'k', sizeof request.Chave);
  request.Posicao = 0x7FFFFFFF;  // whatever follows the key is not part of it
  ASSERT_EQ(frame.serve(DrvDADOS_Le, reinterpret_cast<DRVPARAM>(&request), 0), 0);
  EXPECT_EQ(frame.last->lastKey, std::string(85, 'k'));
}

TEST(DataFrame, FreeClosesEveryObject) {
  TestFrame frame;
  REQDADOS request{};
  request.Tipo = 1;
  ASSERT_EQ(frame.serve(DrvDADOS_CriaObjeto, reinterpret_cast<DRVPARAM>(&request), 0), 0);
  EXPECT_EQ(frame.objectCount(), 1);
  frame.destroyAll();
  EXPECT_EQ(frame.objectCount(), 0);
  EXPECT_EQ(frame.serve(DrvDADOS_Fecha, reinterpret_cast<DRVPARAM>(&request), 0),
            DADOS_OBJETO_INVALIDO);
}

TEST(DataFrame, ErrorTextDoesNotReadTheRequest) {
  TestFrame frame;
  char text[kErrorTextSize] = {};
  // p1 is not a request here: the text modules never look at it.
  EXPECT_EQ(frame.serve(DrvDADOS_ErroLiteral, 0x10, reinterpret_cast<DRVPARAM>(text)), 0);
  EXPECT_STREQ(text, "x");
}

TEST(DataFrame, UndefinedNumbersAreLeftToTheModule) {
  TestFrame frame;
  EXPECT_FALSE(frame.serve(0x10E, 0, 0).has_value());
  EXPECT_FALSE(frame.serve(0x100, 0, 0).has_value());
}

}  // namespace
}  // namespace kx::data
