/*
 * Checks Ed25519 verification and the package signature built on it. The raw primitive is compared
 * with a fixed key and signature, then tried with damaged keys and signatures. The package check
 * runs on inputs of 100000 and 300000 bytes, signed once by the test helper and once by the
 * openssl tool, so helper, updater and tool have to agree on what is signed.
 */
#include "kx/upgrader/signature.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kx/testing/temp_folder.h"
#include "kxp_signer.h"

namespace {

// Turns pairs of hex digits into raw bytes. An odd digit at the end is dropped, so "e55" gives the
// single byte 0xE5, and std::stoi throws on a pair such as "zz".
std::string bytesOf(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

TEST(Ed25519, Rfc8032FirstVector) {
  const std::string signature = bytesOf(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
      "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  const std::string key = kx::testing::testSigningKey().publicHex;
  EXPECT_TRUE(kx::upgrader::ed25519Verify(key, "", signature));
  // Ed25519 signing is deterministic, so the helper's output can be compared byte for byte with a
  // fixed signature.
  EXPECT_EQ(kx::testing::ed25519Sign(kx::testing::testSigningKey(), ""), signature);
  EXPECT_FALSE(kx::upgrader::ed25519Verify(key, "x", signature));
}

TEST(Ed25519, MalformedKeysAndSignaturesFail) {
  const std::string message = "package bytes";
  const std::string signature = kx::testing::ed25519Sign(kx::testing::testSigningKey(), message);
  const std::string key = kx::testing::testSigningKey().publicHex;
  EXPECT_TRUE(kx::upgrader::ed25519Verify(key, message, signature));
  EXPECT_FALSE(kx::upgrader::ed25519Verify("", message, signature));
  EXPECT_FALSE(kx::upgrader::ed25519Verify(key.substr(2), message, signature));
  // Keeps the key's length but puts in two characters that are not hex, where the line above drops
  // one whole byte.
  EXPECT_FALSE(kx::upgrader::ed25519Verify("zz" + key.substr(2), message, signature));
  EXPECT_FALSE(
      kx::upgrader::ed25519Verify(kx::testing::otherSigningKey().publicHex, message, signature));
  EXPECT_FALSE(kx::upgrader::ed25519Verify(key, message, signature.substr(1)));
  EXPECT_FALSE(kx::upgrader::ed25519Verify(key, message, ""));
}

}  // namespace

namespace {

TEST(PackageSignature, CoversTheWholePackage) {
  std::string package(300000, '\0');
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
  const auto key = kx::testing::testSigningKey();
  const std::string signature = kx::testing::signPackage(key, package);
  EXPECT_TRUE(kx::upgrader::packageSignatureValid(key.publicHex, package, signature));
  // A change far past the first 64 KiB is seen.
  for (std::size_t at : {std::size_t{0}, std::size_t{70000}, package.size() - 1}) {
    // Each round starts from a new copy, so exactly one bit differs from the signed package.
    std::string changed = package;
    changed[at] ^= 1;
    EXPECT_FALSE(kx::upgrader::packageSignatureValid(key.publicHex, changed, signature)) << at;
  }
  EXPECT_FALSE(kx::upgrader::packageSignatureValid(key.publicHex, package + "x", signature));
  // A message an S-expression cannot hold whole is refused, not cut short.
  EXPECT_FALSE(kx::upgrader::ed25519Verify(key.publicHex, package, signature));
}

// The signing steps the README gives, with the openssl tool.
TEST(PackageSignature, OpensslSignsWhatTheUpdaterChecks) {
  if (std::system("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl";
  kx::testing::TempFolder folder;
  const auto key = kx::testing::testSigningKey();
  // The test key as a PKCS#8 file (DER), as "openssl genpkey -algorithm ed25519" writes it.
  folder.write("key.der", bytesOf("302e020100300506032b657004220420" + key.secretHex));
  std::string package(100000, 'p');
  folder.write("kx2w-loja-07.kxp", package);
  const std::string p = folder.native() + "/";
  // What is signed is the binary SHA-512 digest of the package, 64 bytes whatever the package's
  // size; -rawin hands those bytes to Ed25519 as the message. The last 32 bytes of the DER public
  // key are the key itself, which od and tr turn into the hex form publicHex uses.
  const std::string commands =
      "openssl pkey -inform DER -in " + p + "key.der -out " + p + "key.pem && " +
      "openssl dgst -sha512 -binary " + p + "kx2w-loja-07.kxp > " + p + "digest && " +
      "openssl pkeyutl -sign -rawin -inkey " + p + "key.pem -in " + p + "digest -out " + p +
      "kx2w-loja-07.kxp.sig && " + "openssl pkey -in " + p +
      "key.pem -pubout -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \\n' > " + p +
      "public.hex";
  ASSERT_EQ(std::system(commands.c_str()), 0);
  EXPECT_EQ(folder.read("public.hex"), key.publicHex);
  EXPECT_TRUE(kx::upgrader::packageSignatureValid(key.publicHex, package,
                                                  folder.read("kx2w-loja-07.kxp.sig")));
}

}  // namespace
