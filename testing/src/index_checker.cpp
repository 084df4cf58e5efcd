/*
 * Checks a complete index file held in a string and returns either the first inconsistency found
 * or the tree's height, free page count and entries in key order. A Checker is built for one call,
 * and its walk from the root fills seen_ with page addresses and entries_ with keys. The free
 * list, the sweep for lost pages and the order check all use those two, so the walk has to come
 * first.
 */
#include "kx/testing/index_checker.h"

#include <map>
#include <set>

namespace kx::testing {

namespace {

constexpr std::size_t kHeader = 44;
constexpr std::size_t kPage = 1024;
// The 1024 bytes of a page less its 10 leading ones: own address (4), used count (2) and left link
// (4).
constexpr std::size_t kArea = 1014;

std::uint32_t u32(const std::string& s, std::size_t at) {
  // The uint8_t casts stop a char above 0x7F from sign-extending over the other bytes, and the top
  // byte is widened first so that its shift doesn't overflow int.
  return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8) |
         (static_cast<std::uint8_t>(s[at + 2]) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24);
}
std::int32_t i32(const std::string& s, std::size_t at) {
  return static_cast<std::int32_t>(u32(s, at));
}
int i16(const std::string& s, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(s[at]) |
                                   (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

class Checker {
 public:
  Checker(const std::string& file, std::size_t keyLength,
          const std::function<int(const std::string&, const std::string&)>& compare, bool unique)
      : file_(file), keyLength_(keyLength), compare_(compare), unique_(unique) {}

  IndexCheck run() {
    IndexCheck result;
    // At 44 + 1024 + 6 = 1074 bytes, the fixed reads below, up to the height word at 1072, stay
    // inside the string.
    if (file_.size() < kHeader + kPage + 6) return fail("file shorter than a new index");
    if (i16(file_, 42) != 98) return fail("header word is not 98");
    result.height = i16(file_, kHeader + kPage + 4);
    int leafDepth = -1;
    if (!walk(kHeader, 0, true, &leafDepth)) return fail(problem_);
    // Depth counts from 0, so a lone root leaf has depth 0 and height 1.
    if (leafDepth + 1 != result.height) return fail("height does not match the tree");
    std::int32_t next = i32(file_, kHeader + kPage);
    while (next != -1) {
      if (!pageInFile(next)) return fail("free list leaves the file");
      // A failed insert also ends a free list that loops back on itself.
      if (!seen_.insert(next).second) return fail("free page also used or listed twice");
      if (i32(file_, next + kHeader + 6) != -2) return fail("free page not marked -2");
      ++result.freePages;
      next = i32(file_, next + kHeader);
    }
    // Every whole page past the root must be in the tree or free.
    for (std::size_t address = kHeader + kPage + 6; address + kHeader + kPage <= file_.size();
         address += kPage + kHeader) {
      if (seen_.count(static_cast<std::int32_t>(address)) == 0) {
        return fail("page " + std::to_string(address) + " is neither used nor free");
      }
    }
    for (std::size_t i = 1; i < entries_.size(); ++i) {
      // The walk stored entries in tree order, so comparing neighbours is enough to prove the
      // whole sequence sorted.
      int order = compare_(entries_[i - 1].second, entries_[i].second);
      if (order > 0 || (unique_ && order == 0)) return fail("keys out of order");
    }
    result.ok = true;
    result.entries = entries_;
    return result;
  }

 private:
  // Starts from a fresh result, so a height or free count gathered before the failure isn't
  // returned.
  IndexCheck fail(const std::string& why) {
    IndexCheck result;
    result.problem = why;
    return result;
  }

  bool pageInFile(std::int32_t address) const {
    // An address points at the 44 bytes ahead of a page. The root's would be 0, so a link back to
    // it is refused here.
    return address > 0 && static_cast<std::size_t>(address) + kHeader + kPage <= file_.size();
  }

  bool walk(std::size_t at, int depth, bool root, int* leafDepth) {
    if (depth > 64) return error("tree deeper than 64 levels");
    const std::size_t entry = keyLength_ + 8;
    int used = i16(file_, at + 4);
    // With 12-byte keys an entry takes 20 bytes, so used may be 0, 20, 40 and so on. The kArea
    // limit keeps the entry reads below within the page.
    if (used < 0 || static_cast<std::size_t>(used) > kArea || used % entry != 0) {
      return error("bad used bytes");
    }
    if (!root && used == 0) return error("empty page below the root");
    std::int32_t left = i32(file_, at + 6);
    auto child = [&](std::int32_t address) {
      if (!pageInFile(address)) return error("child leaves the file");
      if (!seen_.insert(address).second) return error("page reached twice");
      if (u32(file_, address + kHeader) != static_cast<std::uint32_t>(address)) {
        return error("page does not carry its address");
      }
      return walk(address + kHeader, depth + 1, false, leafDepth);
    };
    const bool leaf = left == -1;
    if (leaf) {
      // leafDepth is -1 until the leftmost leaf sets it; later leaves must match.
      if (*leafDepth >= 0 && *leafDepth != depth) return error("leaves at different depths");
      *leafDepth = depth;
    } else if (!child(left)) {
      return false;
    }
    for (std::size_t e = 0; e < static_cast<std::size_t>(used); e += entry) {
      const std::size_t p = at + 10 + e;
      // Added after the left subtree and before the right one, which puts entries_ in key order.
      entries_.emplace_back(u32(file_, p), file_.substr(p + 8, keyLength_));
      std::int32_t right = i32(file_, p + 4);
      if (leaf != (right == -1)) return error("leaf and inner links mixed");
      if (!leaf && !child(right)) return false;
    }
    return true;
  }

  bool error(const std::string& why) {
    problem_ = why;
    return false;
  }

  // file_ and compare_ are references, so the caller's arguments must outlive the Checker.
  const std::string& file_;
  std::size_t keyLength_;
  const std::function<int(const std::string&, const std::string&)>& compare_;
  bool unique_;
  std::set<std::int32_t> seen_;
  std::vector<std::pair<std::uint32_t, std::string>> entries_;
  std::string problem_;
};

}  // namespace

IndexCheck checkIndexFile(const std::string& file, std::size_t keyLength,
                          const std::function<int(const std::string&, const std::string&)>& compare,
                          bool unique) {
  return Checker(file, keyLength, compare, unique).run();
}

}  // namespace kx::testing
