/*
 * Signs test packages with Ed25519 through libgcrypt, using fixed key pairs. A package is first
 * reduced to its SHA-512 digest, and that digest is the message signed; the result is the raw
 * 64-byte signature, R followed by S. Failures surface as exceptions.
 */
#include "kxp_signer.h"

#include <gcrypt.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kx::testing {
namespace {

// Two digits make one byte, "9d61" giving 0x9d and 0x61; an odd last digit is ignored, and a pair
// that does not start with a hex digit makes stoi throw.
std::vector<std::uint8_t> bytesOf(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string token(gcry_sexp_t sig, const char* name) {
  gcry_sexp_t part = gcry_sexp_find_token(sig, name, 0);
  if (part == nullptr) throw std::runtime_error("no signature part");
  std::size_t length = 0;
  const char* data = gcry_sexp_nth_data(part, 1, &length);
  // Copied before the release, because the data pointer leads into the S-expression being freed.
  std::string out(data, length);
  gcry_sexp_release(part);
  return out;
}

}  // namespace

Ed25519Key testSigningKey() {
  return {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
          "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"};
}

// A pair unrelated to testSigningKey, so its signatures do not verify under that key's public
// half.
Ed25519Key otherSigningKey() {
  return {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
          "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"};
}

std::string ed25519Sign(const Ed25519Key& key, std::string_view message) {
  // libgcrypt expects this call before its other functions, as it initializes the library.
  gcry_check_version(nullptr);
  if (message.size() > 65535) throw std::runtime_error("message too long for an S-expression");
  const auto secret = bytesOf(key.secretHex);
  const auto publicKey = bytesOf(key.publicHex);
  gcry_sexp_t skey = nullptr, data = nullptr, sig = nullptr;
  // Each %b takes a length and a pointer, so both keys must decode to 32 bytes, that is 64 hex
  // digits.
  if (gcry_sexp_build(&skey, nullptr,
                      "(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))", 32,
                      publicKey.data(), 32, secret.data()) != 0 ||
      gcry_sexp_build(&data, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                      static_cast<int>(message.size()), message.data()) != 0 ||
      gcry_pk_sign(&sig, data, skey) != 0) {
    throw std::runtime_error("signing failed");
  }
  std::string r = token(sig, "r"), s = token(sig, "s");
  gcry_sexp_release(sig);
  gcry_sexp_release(data);
  gcry_sexp_release(skey);
  // Both halves are 32 bytes, little-endian as RFC 8032 writes them.
  return std::string(32 - r.size(), '\0') + r + std::string(32 - s.size(), '\0') + s;
}

// A verifier must hash the package the same way and check the signature against the 64 digest
// bytes. Hashing also keeps large packages within ed25519Sign's message limit.
std::string signPackage(const Ed25519Key& key, std::string_view package) {
  gcry_check_version(nullptr);
  std::string digest(64, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA512, digest.data(), package.data(), package.size());
  return ed25519Sign(key, digest);
}

}  // namespace kx::testing
