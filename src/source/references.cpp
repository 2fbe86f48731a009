#include "source/references.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "source/file_text.hpp"
#include "source/object_id.hpp"

namespace quillbook::git {
namespace {

/// One reference as read: absent, a symbolic pointer to another, or an id.
struct Reference {
  enum class Kind { Missing, Symbolic, Direct } kind = Kind::Missing;
  std::string target;  ///< Symbolic: the named reference
  git_oid id{};        ///< Direct: the object id
};

std::string_view TrimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// A name that stays inside the data folder: no empty, "." or ".." element, no
// leading "/", no NUL byte.
bool SafeName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  for (;;) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

/// Reads references from loose files first, then from the packed list.
class RefReader {
 public:
  RefReader(const std::string& dataDir, const std::string& commonDir)
      : dataDir_(dataDir), commonDir_(commonDir.empty() ? dataDir : commonDir) {}

  Result<Reference> Read(const std::string& name) {
    Reference ref;
    if (!SafeName(name)) return ref;
    auto file = ReadFileIfPresent(FolderOf(name) + "/" + name, kSmallFileLimit);
    if (!file) return Fail(file.error());
    if (*file) {
      const std::string_view text = TrimSpace(**file);
      if (text.starts_with("ref:")) {
        ref.kind = Reference::Kind::Symbolic;
        ref.target = std::string(TrimSpace(text.substr(4)));
        return ref;
      }
      if (ParseOid(text, ref.id)) {
        ref.kind = Reference::Kind::Direct;
        return ref;
      }
      // A file that is neither form is not a reference; the packed list may
      // still hold the name.
    }
    auto packed = Packed();
    if (!packed) return Fail(packed.error());
    const auto it = (*packed)->find(name);
    if (it != (*packed)->end()) {
      ref.kind = Reference::Kind::Direct;
      ref.id = it->second;
    }
    return ref;
  }

 private:
  using PackedMap = std::unordered_map<std::string, git_oid>;

  // A worktree keeps HEAD and a few namespaces of its own; every other
  // reference lives in the folder it shares with the main repository.
  const std::string& FolderOf(std::string_view name) const {
    const bool own = name == "HEAD" || name.starts_with("refs/worktree/") || name.starts_with("refs/bisect/") ||
                     name.starts_with("refs/rewritten/");
    return own ? dataDir_ : commonDir_;
  }

  // The packed list "<id> <name>" per line, read once; "#" and "^" lines skipped.
  Result<const PackedMap*> Packed() {
    if (packed_) return &*packed_;
    auto file = ReadFileIfPresent(commonDir_ + "/packed-refs", kPackedRefsLimit);
    if (!file) return Fail(file.error());
    packed_.emplace();
    if (!*file) return &*packed_;
    std::string_view rest = **file;
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() < GIT_OID_HEXSZ + 2 || line[0] == '#' || line[0] == '^') continue;
      git_oid id;
      if (line[GIT_OID_HEXSZ] != ' ' || !ParseOid(line.substr(0, GIT_OID_HEXSZ), id)) continue;
      packed_->emplace(std::string(line.substr(GIT_OID_HEXSZ + 1)), id);  // the first entry of a name wins
    }
    return &*packed_;
  }

  std::string dataDir_;
  std::string commonDir_;            ///< the shared folder; the data folder itself outside worktrees
  std::optional<PackedMap> packed_;  ///< empty until first needed
};

}  // namespace

Result<bool> HasHead(const std::string& dataDir, const std::string& commonDir) {
  RefReader reader(dataDir, commonDir);
  auto head = reader.Read("HEAD");
  if (!head) return Fail(head.error());
  return head->kind != Reference::Kind::Missing;
}

Result<git_oid> ResolveHead(const std::string& dataDir, const std::string& commonDir) {
  RefReader reader(dataDir, commonDir);
  auto ref = reader.Read("HEAD");
  for (int steps = 0;; ++steps) {
    if (!ref) return Fail(ref.error());
    switch (ref->kind) {
      case Reference::Kind::Missing: return Fail("reference not found");
      case Reference::Kind::Direct: return ref->id;
      case Reference::Kind::Symbolic:
        if (steps >= kMaxSymbolicSteps) return Fail("max. recursion level reached");
        ref = reader.Read(ref->target);
        break;
    }
  }
}

}  // namespace quillbook::git
