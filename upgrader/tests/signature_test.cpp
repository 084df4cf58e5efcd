#include "kx/upgrader/signature.h"

#include <gtest/gtest.h>

#include "kxp_signer.h"

namespace {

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
  EXPECT_FALSE(kx::upgrader::ed25519Verify("zz" + key.substr(2), message, signature));
  EXPECT_FALSE(
      kx::upgrader::ed25519Verify(kx::testing::otherSigningKey().publicHex, message, signature));
  EXPECT_FALSE(kx::upgrader::ed25519Verify(key, message, signature.substr(1)));
  EXPECT_FALSE(kx::upgrader::ed25519Verify(key, message, ""));
}

}  // namespace
