/*
 * Tests ArquivoKxp against package files that the test packager builds, some of them with a chosen
 * defect. A read for information stops before the data block, while a full read also writes that
 * block to a temporary zip. Three things are checked throughout: the fields or error text that
 * come back, the bytes of that zip, and that no temporary file outlives a failure or the package
 * object.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kx/platform/path.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"
#include "kx/upgrader/arquivo_kxp.h"
#include "kx/upgrader/package_error.h"
#include "kxp_packager.h"

namespace {

using kx::testing::BlockOptions;
using kx::testing::PackageOptions;
using kx::upgrader::ArquivoKxp;
using kx::upgrader::PackageError;
using kx::upgrader::PackageFormat;

class PackageReader : public ::testing::Test {
 protected:
  // The reader's temporary files go to a folder of the test's own.
  kx::testing::TempFolder dir;
  // Must stay declared before env, whose initialiser uses its path. Members are destroyed in
  // reverse, so TMP is restored before the folder goes.
  kx::testing::TempFolder tmp;
  kx::testing::ScopedEnv env{"TMP", tmp.native()};

  std::string write(const std::string& bytes, const std::string& name = "kx2w-loja-07.kxp") {
    dir.write(name, bytes);
    return dir.windowsPath(name);
  }
  // Gives the error text, or an empty string if the read succeeded. It also checks that a failed
  // read leaves no zip name behind. The package is local, so a zip made by a successful read is
  // gone on return.
  std::string errorOf(const std::string& path, bool infoOnly, const PackageFormat& format = {}) {
    ArquivoKxp package(format);
    try {
      package.read(path, infoOnly);
    } catch (const PackageError& e) {
      EXPECT_TRUE(package.tempZip().empty());
      return e.what();
    }
    return {};
  }
};

// Not a real zip: the reader copies the data block without opening it, so plain bytes will do.
const std::string kZip = "PK-zip-bytes-of-the-data-block";

// One object is read three times: information alone, in full, and then from another package. This
// shows that a later read replaces what an earlier one left.
TEST_F(PackageReader, ReadsInformationAndDataBlocks) {
  const std::string path =
      write(kx::testing::buildPackage({}, kx::testing::infoText("LOJA-7", "Nova^versão"), kZip));
  ArquivoKxp package;
  package.read(path, true);
  // "LOJA-7" comes back in small letters with its number padded to two digits, and the ^ in the
  // description separates its lines.
  EXPECT_EQ(package.idVersao.text(), "loja-07");
  EXPECT_EQ(package.idVersao.number, 7);
  EXPECT_EQ(package.descricao, (std::vector<std::string>{"Nova", "versão"}));
  EXPECT_EQ(package.msgOperador.size(), 2u);
  EXPECT_TRUE(package.options[0]);
  EXPECT_FALSE(package.options[1]);
  EXPECT_TRUE(package.options[2]);
  EXPECT_EQ(package.date.day, 17);
  EXPECT_EQ(package.date.month, 12);
  EXPECT_EQ(package.date.year, 2026);
  EXPECT_EQ(package.date.hour, 10);
  EXPECT_EQ(package.date.minute, 30);
  EXPECT_TRUE(package.tempZip().empty());

  package.read(path, false);
  ASSERT_FALSE(package.tempZip().empty());
  std::string native;
  // tempZip holds a platform path, so it is converted before it is compared with the test folder's
  // native path.
  ASSERT_TRUE(kx::platform::nativePath(package.tempZip().c_str(), &native));
  // rfind from position 0 can match only at the start, so this checks that the zip lies under the
  // test's folder.
  EXPECT_EQ(native.rfind(tmp.native(), 0), 0u);
  EXPECT_EQ(tmp.names().size(), 1u);
  EXPECT_EQ(tmp.read(tmp.names()[0]), kZip);
  // A data block larger than one piece crosses the chain between pieces.
  const std::string big(200000, 'z');
  package.read(write(kx::testing::buildPackage({}, kx::testing::infoText("loja-8"), big)), false);
  EXPECT_EQ(tmp.read(tmp.names()[0]), big);
}

// The destructor deletes the zip, so whoever needs the file must keep the package object alive.
TEST_F(PackageReader, TemporaryZipGoesWithThePackageObject) {
  const std::string path =
      write(kx::testing::buildPackage({}, kx::testing::infoText("loja-7"), kZip));
  {
    ArquivoKxp package;
    package.read(path, false);
    EXPECT_EQ(tmp.names().size(), 1u);
  }
  EXPECT_TRUE(tmp.names().empty());
}

// Each defect is put first into the information block and then into the data block. Both must give
// the same message, which names the file without its folder.
TEST_F(PackageReader, BlockDefectsMakeThePackageInvalid) {
  const struct {
    const char* what;
    std::function<void(BlockOptions&)> change;
  } cases[] = {
      {"asg", [](BlockOptions& o) { o.magic = "asg"; }},
      {"header length 45", [](BlockOptions& o) { o.headerLength = 45; }},
      {"kind 0", [](BlockOptions& o) { o.kind = 0; }},
      {"kind 100", [](BlockOptions& o) { o.kind = 100; }},
      {"31/02", [](BlockOptions& o) { o.day = 31, o.month = 2; }},
      {"hour 24", [](BlockOptions& o) { o.hour = 24; }},
      {"minute 60", [](BlockOptions& o) { o.minute = 60; }},
      {"year 10000", [](BlockOptions& o) { o.year = 10000; }},
      {"year 0", [](BlockOptions& o) { o.year = 0; }},
  };
  const std::string message = "Arquivo \"kx2w-loja-07.kxp\" inválido!";
  for (const auto& c : cases) {
    // Two separate sets of options, so that one block is sound while the other has the defect.
    PackageOptions info, data;
    c.change(info.info);
    c.change(data.data);
    EXPECT_EQ(
        errorOf(write(kx::testing::buildPackage({}, kx::testing::infoText("loja-7"), kZip, info)),
                true),
        message)
        << c.what;
    // A full read is needed here, as a read for information does not reach the data block.
    EXPECT_EQ(
        errorOf(write(kx::testing::buildPackage({}, kx::testing::infoText("loja-7"), kZip, data)),
                false),
        message)
        << c.what;
    EXPECT_TRUE(tmp.names().empty()) << c.what;
  }
}

// The other side of the "header length 45" case: 46 is the smallest length accepted, and the
// payload must be found after a longer header too.
TEST_F(PackageReader, HeaderLengthsFrom46AreAccepted) {
  for (int length : {46, 47, 48, 60, 255}) {
    PackageOptions options;
    options.info.headerLength = length;
    options.data.headerLength = length;
    ArquivoKxp package;
    package.read(
        write(kx::testing::buildPackage({}, kx::testing::infoText("loja-7"), kZip, options)),
        false);
    // at(0) throws if no zip was written, where [0] would read past the end of the list.
    EXPECT_EQ(tmp.read(tmp.names().at(0)), kZip) << length;
  }
}

TEST_F(PackageReader, InformationLengthLimit) {
  // An information block of exactly 262144 bytes (header included).
  std::string text = kx::testing::infoText("loja-7");
  // The header takes 48 bytes, so the text is filled up to 262144 - 48 = 262096 characters. The
  // spaces at the end must not disturb the parsed version.
  text += std::string(262144 - 48 - text.size(), ' ');
  ArquivoKxp package;
  package.read(write(kx::testing::buildPackage({}, text, kZip)), true);
  EXPECT_EQ(package.idVersao.text(), "loja-07");
  // One more character makes the block 262145 bytes, which must fail with the message for length,
  // not the one for a damaged block.
  text += ' ';
  EXPECT_EQ(errorOf(write(kx::testing::buildPackage({}, text, kZip)), true),
            "Arquivo inválido (-2)!");
}

// Fewer than 8 bytes for the length word give the (-1) message, even when 7 of them are there.
TEST_F(PackageReader, LengthWordDefects) {
  PackageOptions options;
  for (std::size_t bytes : {0u, 4u, 7u}) {
    options.lengthWordBytes = bytes;
    EXPECT_EQ(errorOf(write(kx::testing::buildPackage({}, "IdVersao=loja-7", kZip, options)), true),
              "Arquivo inválido (-1)!");
  }
  // A stated length that does not end where the block does.
  options = {};
  // options is reset first so that this defect stands alone. The length word is now whole, so the
  // error is that of an invalid block and not (-1).
  options.statedInfoLength = 70;
  EXPECT_EQ(
      errorOf(write(kx::testing::buildPackage({}, kx::testing::infoText("loja-7"), kZip, options)),
              true),
      "Arquivo \"kx2w-loja-07.kxp\" inválido!");
}

TEST_F(PackageReader, AFlippedOrMissingByteFailsTheDigestAndLeavesNoTemporaryFile) {
  const std::string good = kx::testing::buildPackage({}, kx::testing::infoText("loja-7"), kZip);
  std::string flipped = good;
  // Changes one bit near the end of the file, which belongs to the data block, hence the full read
  // below.
  flipped[good.size() - 5] ^= 0x01;
  EXPECT_EQ(errorOf(write(flipped), false), "Arquivo \"kx2w-loja-07.kxp\" inválido!");
  EXPECT_TRUE(tmp.names().empty());
  // The same package one byte short, so the data block ends too early.
  EXPECT_EQ(errorOf(write(good.substr(0, good.size() - 1)), false),
            "Arquivo \"kx2w-loja-07.kxp\" inválido!");
  // Starts from the sound bytes again; otherwise the earlier change would still be present.
  flipped = good;
  // Past the 8-byte length word and the 48-byte header, at byte 12 of the payload. A read for
  // information must notice it, so that block is checked even without a full read.
  flipped[8 + 60] ^= 0x40;  // in the information payload
  EXPECT_EQ(errorOf(write(flipped), true), "Arquivo \"kx2w-loja-07.kxp\" inválido!");
  // A file that does not exist gets the same message as a damaged one.
  EXPECT_EQ(errorOf(dir.windowsPath("absent.kxp"), true), "Arquivo \"absent.kxp\" inválido!");
}

TEST_F(PackageReader, AFullDiskWhileWritingTheZipLeavesNoTemporaryFile) {
  const std::string path =
      write(kx::testing::buildPackage({}, kx::testing::infoText("loja-7"), kZip));
  // The package is on disk before the faults begin, so the write that fails is the reader's own.
  kx::testing::FileFaults faults;
  faults.failWrites(1);
  EXPECT_EQ(errorOf(path, false), "Arquivo \"kx2w-loja-07.kxp\" inválido!");
  EXPECT_TRUE(tmp.names().empty());
}

// The four constants may be written in hex or decimal. A package built with them must be read with
// the same ones.
TEST_F(PackageReader, ConstantsComeFromTheIniWithBuiltInDefaults) {
  dir.write(
      "upgrader32.ini",
      "[Pacote]\r\nChaveTamanho=0x12345678\r\nChaveXor=17\r\nChaveSoma=0x80\r\nSemente=3\r\n");
  const PackageFormat format = PackageFormat::fromIni(dir.windowsPath("upgrader32.ini"));
  EXPECT_EQ(format.lengthKey, 0x12345678u);
  EXPECT_EQ(format.xorKey, 17);
  EXPECT_EQ(format.addKey, 0x80);
  EXPECT_EQ(format.payloadSeed, 3);
  const std::string path =
      write(kx::testing::buildPackage(format, kx::testing::infoText("loja-7"), kZip));
  EXPECT_EQ(errorOf(path, false, format), "");
  // The same file read with the built-in constants must fail, which shows that the values from the
  // INI file are really used.
  EXPECT_NE(errorOf(path, false), "");

  // 256 does not fit in a byte and x is not a number, so both entries must give way to the
  // defaults.
  dir.write("bad.ini", "[Pacote]\r\nChaveXor=256\r\nChaveSoma=x\r\n");
  const PackageFormat defaults = PackageFormat::fromIni(dir.windowsPath("bad.ini"));
  EXPECT_EQ(defaults.xorKey, PackageFormat{}.xorKey);
  EXPECT_EQ(defaults.addKey, PackageFormat{}.addKey);
}

}  // namespace
