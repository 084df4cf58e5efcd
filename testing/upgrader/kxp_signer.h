// Signs test packages the way a packager's release step would: a detached
// Ed25519 signature of the whole package file.
#pragma once
#include <string>
#include <string_view>

namespace kx::testing {

struct Ed25519Key {
  std::string secretHex;  // the 32-byte seed
  std::string publicHex;  // the 32-byte public key, as upgrader32.ini holds it
};

// RFC 8032's first test key, and a second one.
Ed25519Key testSigningKey();
Ed25519Key otherSigningKey();

// The 64 signature bytes of `message` (at most 65535 bytes).
std::string ed25519Sign(const Ed25519Key& key, std::string_view message);
// The detached signature of a package: its SHA-512 digest signed.
std::string signPackage(const Ed25519Key& key, std::string_view package);

}  // namespace kx::testing
