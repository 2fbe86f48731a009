/*
 * Converts 40 hexadecimal digits of either case to a binary id, checking length and digits before
 * libgit2 sees them.
 */
#include "source/object_id.hpp"

namespace quillbook::git {

bool ParseOid(std::string_view text, git_oid& out) {
  if (text.size() != GIT_OID_HEXSZ) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return git_oid_fromstrn(&out, text.data(), text.size()) == 0;
}

}  // namespace quillbook::git
