/*
 * Checks how a version is read from a package file name or from a short key, and how two versions
 * are ordered. parseName takes the full literal with its prefix and optional build, parseKey just
 * the name and number, and compare works on the results of either. Malformed input raises
 * PackageError.
 */
#include "kx/upgrader/version_kxp.h"

#include <gtest/gtest.h>

#include "kx/upgrader/package_error.h"

namespace {

using kx::upgrader::PackageError;
using kx::upgrader::VersaoKxp;

TEST(VersaoKxp, FileNamesParseCaseBlind) {
  // The prefix picks the kind: kx2w gives 0 and kx2x gives 1. A build of 1234 is read as 234,
  // while 5 stays 5.
  const struct {
    const char* name;
    int kind;
    const char* text;
    int build;
  } cases[] = {
      {"kx2w-loja-07.kxp", 0, "loja-07", 0},    {"KX2W-LOJA-07.KXP", 0, "loja-07", 0},
      {"kx2w-loja-05.kxp", 0, "loja-05", 0},    {"kx2x-a-99.kxp", 1, "a-99", 0},
      {"kx2w-loja-07-1234", 0, "loja-07", 234}, {"kx2w-loja-07-5", 0, "loja-07", 5},
  };
  for (const auto& c : cases) {
    const VersaoKxp v = VersaoKxp::parseName(c.name);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.text(), c.text) << c.name;
    EXPECT_EQ(v.build, c.build) << c.name;
  }
}

TEST(VersaoKxp, BadLiteralsAreRefusedWithTheirText) {
  for (const char* name : {"kx2w-loja-7.kxp", "kx2w-lojacentral-07.kxp", "kx3w-loja-07.kxp",
                           "kx2w--07.kxp", "kx2w-loja.kxp", "kx2w-loja-07-x1.kxp",
                           // A build field keeps the extension, so it is not all digits.
                           "kx2w-loja-09-1.kxp", "kx2w-loja-07-1234.kxp", "kx2w-loja-07-.kxp"}) {
    try {
      VersaoKxp::parseName(name);
      // Reached when parseName accepts a bad name; the failure is recorded and the loop goes on.
      ADD_FAILURE() << name;
    } catch (const PackageError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Versao literal \"") + name + "\" inválida!");
    }
  }
  EXPECT_THROW(VersaoKxp::parseKey("loja"), PackageError);
  EXPECT_THROW(VersaoKxp::parseKey("loja-7a"), PackageError);
  // An empty key is no error, it gives the empty version.
  EXPECT_TRUE(VersaoKxp::parseKey("").empty());
  EXPECT_EQ(VersaoKxp::parseKey("LOJA-123").number, 123);
}

TEST(VersaoKxp, OrderByPaddedNameThenTwoDigitNumber) {
  const auto v = [](const char* key) { return VersaoKxp::parseKey(key); };
  EXPECT_GT(v("loja-10").compare(v("loja-09")), 0);
  EXPECT_LT(v("loja-10").compare(v("lojb-01")), 0);
  // The 9 counts as 09, so 10 is later, though a plain text comparison would put 9 after 10.
  EXPECT_GT(v("loja-10").compare(v("loja-9")), 0);
  EXPECT_EQ(v("LOJA-07").compare(v("loja-7")), 0);
  // A shorter name is padded with zeros on the left, so it sorts first.
  EXPECT_LT(v("zz-50").compare(v("aaa-01")), 0);
  EXPECT_GT(v("a-00").compare(VersaoKxp{}), 0);
}

}  // namespace
