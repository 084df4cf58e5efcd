// The detached Ed25519 signature of a package ("<package>.sig", the 64
// signature bytes), checked with libgcrypt against the trusted key.
#pragma once
#include <string>
#include <string_view>

namespace kx::upgrader {

// True when `signature` (64 bytes) signs `message` under the public key
// given as 64 hexadecimal digits. A malformed key or signature is false.
bool ed25519Verify(std::string_view publicKeyHex, std::string_view message,
                   std::string_view signature);

}  // namespace kx::upgrader
