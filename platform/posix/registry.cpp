// The registry as one small text file (the layout of a REGEDIT4 export; see
// registry.h). It is read afresh on every call: it is tiny and rarely read,
// and whatever writes it may change it at any time.
#include "kx/platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kx/platform/errors.h"

namespace kx::platform {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
  for (char& c : text) c = lowerAscii(c);
  return text;
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// A key path in one spelling: full root name, lower case, single separators,
// no backslash at either end.
std::string canonicalKey(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(lowerAscii(c));
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  static const char* const kShortRoots[][2] = {{"hklm", "hkey_local_machine"},
                                               {"hkcu", "hkey_current_user"},
                                               {"hkcr", "hkey_classes_root"},
                                               {"hku", "hkey_users"}};
  for (const auto& root : kShortRoots) {
    const std::size_t n = std::strlen(root[0]);
    if (out.compare(0, n, root[0]) == 0 && (out.size() == n || out[n] == '\\')) {
      return root[1] + out.substr(n);
    }
  }
  return out;
}

std::string joinKey(const char* root, const std::string& subKey) {
  return subKey.empty() ? canonicalKey(root) : canonicalKey(std::string(root) + "\\" + subKey);
}

// The keys that may hold `subKey` under `root`, in the order Windows looks.
std::vector<std::string> candidateKeys(RegistryRoot root, const std::string& subKey) {
  static const std::string kClasses = "software\\classes";
  switch (root) {
    case RegistryRoot::kClassesRoot:
      return {joinKey("hkey_current_user\\software\\classes", subKey),
              joinKey("hkey_local_machine\\software\\classes", subKey),
              joinKey("hkey_classes_root", subKey)};
    case RegistryRoot::kLocalMachine: {
      std::vector<std::string> keys{joinKey("hkey_local_machine", subKey)};
      const std::string sub = canonicalKey(subKey);
      if (sub == kClasses) keys.push_back(canonicalKey("hkey_classes_root"));
      if (sub.compare(0, kClasses.size() + 1, kClasses + "\\") == 0) {
        keys.push_back(joinKey("hkey_classes_root", sub.substr(kClasses.size() + 1)));
      }
      return keys;
    }
    case RegistryRoot::kCurrentUser:
      return {joinKey("hkey_current_user", subKey)};
    case RegistryRoot::kUsers:
      return {joinKey("hkey_users", subKey)};
  }
  return {};
}

std::string storeFileName() {
  const char* named = std::getenv("KX_REGISTRY");
  if (named != nullptr && *named != '\0') return named;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return std::string(home) + "/.korvanix/registry.ini";
}

std::vector<std::string> readLines(const std::string& fileName) {
  std::vector<std::string> lines;
  if (fileName.empty()) return lines;
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) return lines;
  std::string line;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(file);
  return lines;
}

// A quoted text with REGEDIT's escapes (\\ and \"), from text[*pos] == '"';
// *pos ends after the closing quote.
std::string unquote(const std::string& text, std::size_t* pos) {
  std::string out;
  std::size_t i = *pos + 1;
  while (i < text.size() && text[i] != '"') {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i++]);
  }
  *pos = i < text.size() ? i + 1 : i;
  return out;
}

struct Assignment {
  std::string name;  // lower case; empty for the default value ("@")
  std::string value;
};

std::optional<Assignment> parseAssignment(const std::string& line) {
  std::size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string::npos) return std::nullopt;
  Assignment a;
  if (line[pos] == '"') {
    a.name = lowered(unquote(line, &pos));
    pos = line.find('=', pos);
  } else {
    const std::size_t eq = line.find('=', pos);
    if (eq == std::string::npos) return std::nullopt;
    const std::string name = trimmed(line.substr(pos, eq - pos));
    a.name = name == "@" ? std::string() : lowered(name);
    pos = eq;
  }
  if (pos == std::string::npos) return std::nullopt;
  std::size_t v = line.find_first_not_of(" \t", pos + 1);
  if (v != std::string::npos && line[v] == '"') {
    a.value = unquote(line, &v);
  } else {
    a.value = trimmed(line.substr(pos + 1));
  }
  return a;
}

}  // namespace

std::uint32_t realReadRegistryString(RegistryRoot root, const char* subKey, const char* valueName,
                                     char* buffer, std::uint32_t* size) {
  if (size == nullptr) return kErrInvalidParameter;
  const std::string wanted = valueName == nullptr ? std::string() : lowered(valueName);
  const std::vector<std::string> lines = readLines(storeFileName());

  for (const std::string& key : candidateKeys(root, subKey == nullptr ? "" : subKey)) {
    bool keyFound = false;
    bool inKey = false;
    std::optional<std::string> value;
    for (const std::string& raw : lines) {
      const std::string line = trimmed(raw);
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line.front() == '[' && line.back() == ']') {
        inKey = canonicalKey(line.substr(1, line.size() - 2)) == key;
        keyFound = keyFound || inKey;
        continue;
      }
      if (!inKey) continue;
      if (auto a = parseAssignment(line); a && a->name == wanted) value = a->value;
    }
    // The first key that exists answers, whether or not it holds the value.
    if (!keyFound) continue;
    if (!value) return kErrFileNotFound;
    const auto needed = static_cast<std::uint32_t>(value->size() + 1);
    if (buffer != nullptr && needed > *size) {
      *size = needed;
      return kErrMoreData;
    }
    if (buffer != nullptr) std::memcpy(buffer, value->c_str(), needed);
    *size = needed;
    return kErrSuccess;
  }
  return kErrFileNotFound;
}

}  // namespace kx::platform
