// Windows wildcard matching, as FindFirstFile applies it.
//
// FindFirstFile turns the pattern into the DOS forms before matching:
//   '?'                          -> DOS_QM:   one character, or nothing at the
//                                   end of the name or before a dot
//   '.' before '?', '*' or end   -> DOS_DOT:  a dot, or nothing at the end
//   '*' before '.'               -> DOS_STAR: any run that stops short of the
//                                   name's last dot
// and "*.*" becomes "*". So "*.*" matches every name, "*." the names without
// an extension and "*.txt" not "a.txt.bak". Letters compare without regard
// to (ASCII) case.
#include <cstring>
#include <vector>

#include "kx/platform/fs.h"

namespace kx::platform {
namespace {

enum class Token { kLiteral, kStar, kDosStar, kDosQm, kDosDot };

struct Element {
  Token token;
  char c;
};

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<Element> compile(const char* pattern) {
  std::vector<Element> out;
  if (std::strcmp(pattern, "*.*") == 0) {
    out.push_back({Token::kStar, 0});
    return out;
  }
  for (const char* p = pattern; *p != '\0'; ++p) {
    const char next = p[1];
    if (*p == '?') {
      out.push_back({Token::kDosQm, 0});
    } else if (*p == '*') {
      out.push_back({next == '.' ? Token::kDosStar : Token::kStar, 0});
    } else if (*p == '.' && (next == '?' || next == '*' || next == '\0')) {
      out.push_back({Token::kDosDot, 0});
    } else {
      out.push_back({Token::kLiteral, asciiUpper(*p)});
    }
  }
  return out;
}

}  // namespace

bool wildcardMatch(const char* pattern, const char* name) {
  if (pattern == nullptr || name == nullptr) return false;
  const std::vector<Element> elements = compile(pattern);
  const std::size_t m = elements.size();
  const std::size_t n = std::strlen(name);
  const char* lastDot = std::strrchr(name, '.');
  const std::size_t lastDotAt = lastDot != nullptr ? static_cast<std::size_t>(lastDot - name) : n;

  // match[i][j]: elements from i on match the name from j on. Filled from the
  // back, so a run of stars costs O(m * n), never exponential time.
  std::vector<char> match((m + 1) * (n + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> char& { return match[i * (n + 1) + j]; };
  at(m, n) = 1;
  for (std::size_t i = m; i-- > 0;) {
    // End of the run of DOS_QMs that starts at i.
    std::size_t qmEnd = i;
    while (qmEnd < m && elements[qmEnd].token == Token::kDosQm) ++qmEnd;
    for (std::size_t j = n + 1; j-- > 0;) {
      const bool more = j < n;
      bool ok = false;
      switch (elements[i].token) {
        case Token::kLiteral:
          ok = more && asciiUpper(name[j]) == elements[i].c && at(i + 1, j + 1);
          break;
        case Token::kStar:
          ok = at(i + 1, j) || (more && at(i, j + 1));
          break;
        case Token::kDosStar:
          ok = at(i + 1, j) || (more && j != lastDotAt && at(i, j + 1));
          break;
        case Token::kDosQm:
          ok = (more && name[j] != '.') ? at(i + 1, j + 1) : at(qmEnd, j);
          break;
        case Token::kDosDot:
          ok = more ? (name[j] == '.' && at(i + 1, j + 1)) : at(i + 1, j);
          break;
      }
      at(i, j) = ok ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

}  // namespace kx::platform
