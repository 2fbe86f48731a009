#include "run/out_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "log/logger.hpp"

namespace quillbook::run {
namespace fs = std::filesystem;

namespace {

// The absolute form of `p` with every existing part resolved (links, "..",
// "."); the parts that do not exist yet are normalised as text.
fs::path Resolved(const std::string& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) return fs::path(p).lexically_normal();
  fs::path resolved = fs::weakly_canonical(abs, ec);
  if (ec) return abs.lexically_normal();
  return resolved;
}

// True when `outer` is `inner` or one of its ancestors (both resolved).
bool Holds(const fs::path& outer, const fs::path& inner) {
  const fs::path rel = inner.lexically_relative(outer);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

Status CheckPaths(const std::string& path, const std::string& out) {
  if (path.empty()) return Fail("refusing to remove: empty --path value");
  if (out.empty()) return Fail("refusing to remove: empty --out value (pages would go to /)");
  return {};
}

bool EndsWithDot(const std::string& out) {
  return out == "." || (out.size() >= 2 && out.ends_with("/."));
}

Status CheckRemovable(const std::string& path, const std::string& out) {
  struct stat st;
  // A link is removed as a link; what it points at stays.
  if (::lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {};
  const fs::path target = Resolved(out);
  if (target == target.root_path()) return Fail("refusing to remove " + out + ": it is the filesystem root");
  const fs::path content = Resolved(path);
  if (target == content) return Fail("refusing to remove " + out + ": it is the content folder " + path);
  if (Holds(target, content)) return Fail("refusing to remove " + out + ": it holds the content folder " + path);
  return {};
}

Status ResetOutFolder(const std::string& path, const std::string& out) {
  struct stat st;
  if (::stat(out.c_str(), &st) != 0 && errno == ENOENT) return {};
  if (!EndsWithDot(out)) {
    if (auto ok = CheckRemovable(path, out); !ok) return ok;
  }
  log::Warn("Remove out folder");
  if (EndsWithDot(out)) return {};
  std::error_code ignored;
  fs::remove_all(out, ignored);
  return {};
}

}  // namespace quillbook::run
