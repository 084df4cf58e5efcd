// The detached signature of a package ("<package>.sig"): the 64 bytes of an
// Ed25519 signature of the package file's SHA-512 digest, checked with
// libgcrypt against the trusted key. The digest is signed rather than the
// file because libgcrypt's S-expressions hold at most 65535 bytes of data.
#pragma once
#include <string>
#include <string_view>

namespace kx::upgrader {

// True when `signature` (64 bytes) signs `message` under the public key
// given as 64 hexadecimal digits. A malformed key or signature is false, and
// so is a message longer than 65535 bytes.
bool ed25519Verify(std::string_view publicKeyHex, std::string_view message,
                   std::string_view signature);

// The SHA-512 digest of `bytes` (64 bytes).
std::string sha512(std::string_view bytes);

// True when `signature` signs the package `bytes` (its SHA-512 digest).
bool packageSignatureValid(std::string_view publicKeyHex, std::string_view bytes,
                           std::string_view signature);

}  // namespace kx::upgrader
