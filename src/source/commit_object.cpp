/*
 * Decodes a raw git commit by cutting lines off the front of a view. ParseCommit separates headers
 * and message at the first empty line, then takes the tree, the parents and the author in that
 * order, each step starting where the one before stopped.
 */
#include "source/commit_object.hpp"

#include "source/object_id.hpp"

namespace quillbook::git {
namespace {

// Takes "<key><40 hex digits>\n" off the front of `rest`.
bool TakeIdLine(std::string_view& rest, std::string_view key, git_oid& out) {
  if (!rest.starts_with(key)) return false;
  const std::string_view value = rest.substr(key.size(), GIT_OID_HEXSZ);
  const std::size_t end = key.size() + GIT_OID_HEXSZ;
  // The newline may be absent only when the data ends right after the id. `rest` moves on only
  // once the whole line has been accepted.
  if (!ParseOid(value, out) || rest.size() < end || (rest.size() > end && rest[end] != '\n')) return false;
  rest.remove_prefix(rest.size() > end ? end + 1 : end);
  return true;
}

}  // namespace

Result<Commit> ParseCommit(const git_oid& id, std::string_view data) {
  Commit commit;
  commit.id = id;
  std::string_view header = data;
  const auto end = data.find("\n\n");
  if (end != std::string_view::npos) {
    // Keeps the newline of the last header and drops the one that forms the empty line.
    header = data.substr(0, end + 1);
    commit.message = std::string(data.substr(end + 2));
  }
  std::string_view rest = header;
  if (!TakeIdLine(rest, "tree ", commit.tree)) {
    return Fail("failed to parse commit " + OidText(id) + ": missing tree");
  }
  git_oid parent;
  while (rest.starts_with("parent ")) {
    if (!TakeIdLine(rest, "parent ", parent)) {
      return Fail("failed to parse commit " + OidText(id) + ": malformed parent");
    }
    commit.parents.push_back(parent);
  }
  // Passes over other headers up to the first author line; running out of lines is no error.
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    if (line.starts_with("author ")) {
      commit.author = std::string(line.substr(7));
      break;
    }
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return commit;
}

}  // namespace quillbook::git
