#include <cstdio>
#include <cstring>

#include "locations.h"

namespace {
const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}
constexpr char kServerPrefix[] = "kxts://";
constexpr std::size_t kPrefixLength = sizeof kServerPrefix - 1;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool IsServerPathText(const char* text) {
  return text != nullptr && std::strncmp(SkipBlanks(text), kServerPrefix, kPrefixLength) == 0;
}

bool SplitServerPath(const char* text, char* host, std::int32_t* port, char* remote) {
  if (!IsServerPathText(text)) return false;
  const char* p = SkipBlanks(text) + kPrefixLength;
  const std::size_t hostLength = std::strcspn(p, "\\/:");
  if (hostLength > 127) return false;
  std::int32_t portValue = RFDEFAULT_PORT;
  const char* rest = p + hostLength;
  if (*rest == ':') {
    ++rest;
    if (*rest >= '0' && *rest <= '9') {
      portValue = 0;
      for (int digits = 0; digits < 8 && *rest >= '0' && *rest <= '9'; ++digits, ++rest)
        portValue = portValue * 10 + (*rest - '0');
    }
  }
  if (std::strlen(rest) > 127) return false;
  if (host != nullptr) {
    std::memcpy(host, p, hostLength);
    host[hostLength] = '\0';
  }
  if (port != nullptr) *port = portValue;
  if (remote != nullptr) std::strcpy(remote, rest);
  return true;
}

bool SameHost(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) return false;
  }
  return *a == *b;
}

std::int32_t ParseLocation(const char* text, char* host, std::int32_t* port, char* path) {
  if (text == nullptr) text = "";
  if (IsServerPathText(text)) {
    char h[128], remote[128];
    std::int32_t p = 0;
    if (!SplitServerPath(text, h, &p, remote)) return 0;
    if (host != nullptr) std::strcpy(host, h);
    if (port != nullptr) *port = p;
    if (path != nullptr) std::strcpy(path, remote);
    return 1;
  }
  if (port != nullptr) *port = 0;
  if (host != nullptr) host[0] = '\0';
  if (path == nullptr) return 0;
  const char* t = SkipBlanks(text);
  static const char* const kSharePrefixes[] = {"smb://", "smb:\\\\", "//", "\\\\"};
  const char* rest = nullptr;
  for (const char* prefix : kSharePrefixes) {
    if (std::strncmp(t, prefix, std::strlen(prefix)) == 0) {
      rest = t + std::strlen(prefix);
      break;
    }
  }
  // Room for 256 characters, as the full-path resolution has.
  if (rest != nullptr) {
    std::snprintf(path, 257, "\\\\%s", rest);
  } else {
    std::snprintf(path, 257, "%s", t);
  }
  PathFullDir(path);
  return 0;
}
