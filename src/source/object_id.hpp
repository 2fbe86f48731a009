// Object ids of the repository as map keys and as text.
#pragma once

#include <git2/oid.h>

#include <cstring>
#include <functional>
#include <string>

namespace quillbook::git {

/// Hashes an object id by its first bytes (ids are uniformly distributed).
struct OidHash {
  std::size_t operator()(const git_oid& id) const {
    std::size_t h;
    std::memcpy(&h, id.id, sizeof h);
    return h;
  }
};

/// Byte equality of two object ids.
struct OidEqual {
  bool operator()(const git_oid& a, const git_oid& b) const { return std::memcmp(a.id, b.id, GIT_OID_RAWSZ) == 0; }
};

inline bool SameOid(const git_oid& a, const git_oid& b) { return OidEqual{}(a, b); }

/// 40 lower-case hexadecimal digits.
inline std::string OidText(const git_oid& id) {
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, &id);
  return std::string(buf, GIT_OID_HEXSZ);
}

/// Parses exactly 40 hexadecimal digits; false for anything else.
bool ParseOid(std::string_view text, git_oid& out);

}  // namespace quillbook::git
