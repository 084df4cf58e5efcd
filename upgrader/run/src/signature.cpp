/*
 * Checks a package's Ed25519 signature with libgcrypt. The package is first hashed with SHA-512,
 * and the 64 raw digest bytes become the message that ed25519Verify checks against the decoded
 * key. Malformed input and library errors end as false, just as a wrong signature does.
 */
#include "kx/upgrader/signature.h"

#include <gcrypt.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace kx::upgrader {
namespace {

struct SexpFree {
  void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpFree>;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Needs exactly 64 hex digits, high digit first: "1f" gives 1 * 16 + 15 = 31. On false, out may be
// partly written.
bool keyBytes(std::string_view hex, std::uint8_t* out) {
  if (hex.size() != 64) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    const int high = hexValue(hex[2 * i]), low = hexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

// libgcrypt wants the version check before its other calls and the finished mark last. call_once
// keeps two threads from doing this at the same time.
void initialise() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

}  // namespace

bool ed25519Verify(std::string_view publicKeyHex, std::string_view message,
                   std::string_view signature) {
  std::uint8_t key[32];
  // A longer message would be cut short without a word by the S-expression.
  if (!keyBytes(publicKeyHex, key) || signature.size() != 64 || message.size() > 65535) {
    return false;
  }
  initialise();
  gcry_sexp_t raw = nullptr;
  if (gcry_sexp_build(&raw, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", 32,
                      key) != 0) {
    return false;
  }
  // Owned here before raw is used again, so the early returns below release it.
  Sexp publicKey(raw);
  // The signature is R in its first 32 bytes and S in its last 32.
  if (gcry_sexp_build(&raw, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32,
                      signature.data() + 32) != 0) {
    return false;
  }
  Sexp sig(raw);
  if (gcry_sexp_build(&raw, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                      static_cast<int>(message.size()), message.data()) != 0) {
    return false;
  }
  Sexp data(raw);
  return gcry_pk_verify(sig.get(), data.get(), publicKey.get()) == 0;
}

std::string sha512(std::string_view bytes) {
  initialise();
  std::string digest(64, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA512, digest.data(), bytes.data(), bytes.size());
  return digest;
}

bool packageSignatureValid(std::string_view publicKeyHex, std::string_view bytes,
                           std::string_view signature) {
  // The signer must sign the 64 digest bytes, not the package itself or a hex form. Hashing also
  // keeps a package of whatever size under the message limit of ed25519Verify.
  return ed25519Verify(publicKeyHex, sha512(bytes), signature);
}

}  // namespace kx::upgrader
