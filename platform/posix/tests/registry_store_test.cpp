// The file that stands in for the registry on POSIX hosts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/registry.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"

namespace {

using kx::platform::RegistryRoot;

class RegistryStore : public ::testing::Test {
 protected:
  void write(const std::string& text) {
    std::ofstream(folder_.nativePath("registry.ini"), std::ios::binary) << text;
  }
  // The value's text, or the error number in brackets.
  std::string read(RegistryRoot root, const char* key, const char* name = nullptr,
                   std::uint32_t size = 80) {
    char buffer[256] = {};
    std::uint32_t got = size;
    const std::uint32_t rc = kx::platform::readRegistryString(root, key, name, buffer, &got);
    if (rc != kx::platform::kErrSuccess)
      return "[" + std::to_string(rc) + ":" + std::to_string(got) + "]";
    EXPECT_EQ(got, std::string(buffer).size() + 1);
    return buffer;
  }

  // A folder of its own: the tests of this file run side by side.
  kx::testing::TempFolder folder_;
  kx::testing::ScopedEnv env_{"KX_REGISTRY", folder_.nativePath("registry.ini")};
};

TEST_F(RegistryStore, ReadsDefaultAndNamedValuesOfARegeditExport) {
  write(
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Korvanix]\r\n"
      "@=\"the default\"\r\n"
      "\"Quoted \\\"Name\\\"\"=\"C:\\\\kx\\\\bin\"\r\n"
      "Bare = plain text \r\n"
      "; a comment=ignored\r\n");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Korvanix"), "the default");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "SOFTWARE\\korvanix\\", ""), "the default");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Korvanix", "quoted \"name\""),
            "C:\\kx\\bin");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Korvanix", "BARE"), "plain text");
}

TEST_F(RegistryStore, MissingFileKeyOrValueIsNotFound) {
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Korvanix"), "[2:80]");
  write("[HKLM\\Software\\Korvanix]\nOther=1\n[HKLM\\Software\\Empty]\n");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Missing"), "[2:80]");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Empty"), "[2:80]");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Korvanix"), "[2:80]");
  EXPECT_EQ(read(RegistryRoot::kCurrentUser, "Software\\Korvanix", "Other"), "[2:80]");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Korvanix", "other"), "1");
}

TEST_F(RegistryStore, ShortBufferAsksForMore) {
  write("[HKLM\\K]\n@=12345\n");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "K", nullptr, 6), "12345");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "K", nullptr, 5), "[234:6]");
}

TEST_F(RegistryStore, ClassesRootIsTheUserViewOverTheMachineOne) {
  write(
      "[HKEY_CLASSES_ROOT\\Korvanix\\Opcoes\\1]\n@=machine\n"
      "[HKEY_CURRENT_USER\\Software\\Classes\\Korvanix\\Opcoes\\2]\n@=user\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Classes\\Korvanix\\Opcoes\\2]\n@=machine2\n");
  EXPECT_EQ(read(RegistryRoot::kClassesRoot, "Korvanix\\Opcoes\\1"), "machine");
  EXPECT_EQ(read(RegistryRoot::kClassesRoot, "Korvanix\\Opcoes\\2"), "user");
  // The machine-wide part alone, whichever way the file spells it.
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Classes\\Korvanix\\Opcoes\\1"), "machine");
  EXPECT_EQ(read(RegistryRoot::kLocalMachine, "Software\\Classes\\Korvanix\\Opcoes\\2"),
            "machine2");
}

}  // namespace
