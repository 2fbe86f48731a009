#include "source/repository.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "source/file_text.hpp"
#include "source/git_config.hpp"
#include "source/home_path.hpp"
#include "source/references.hpp"

namespace quillbook::git {
namespace {

constexpr std::string_view kNoRepository = "repository does not exist";
constexpr std::string_view kGitdirPrefix = "gitdir: ";

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first line of `text`, trimmed.
std::string_view FirstLine(std::string_view text) { return TrimBlanks(text.substr(0, text.find('\n'))); }

// `target` taken relative to `base` unless absolute.
std::string Against(const std::string& base, std::string_view target) {
  // Nothing is normalised: base "/w/a" with "../m/.git" gives "/w/a/../m/.git", which the file
  // system resolves on use.
  if (!target.empty() && target[0] == '/') return std::string(target);
  return base + "/" + std::string(target);
}

// The top folder of the work tree that holds `folder`: the nearest folder
// above it with a ".git" entry, found on the resolved path; nothing when
// there is none or the folder cannot be resolved. Only a hint: such a folder
// is never read as the repository.
std::optional<std::string> EnclosingWorkTree(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string path = real;
  std::free(real);
  while (path.size() > 1) {
    path.resize(std::max<std::size_t>(path.rfind('/'), 1));
    struct stat st {};
    if (::lstat((path == "/" ? std::string("/.git") : path + "/.git").c_str(), &st) == 0) return path;
  }
  return std::nullopt;
}

}  // namespace

Result<DataFolders> FindDataFolders(const std::string& folder) {
  DataFolders out;
  const std::string dotGit = folder + "/.git";
  struct stat st {};
  if (::stat(dotGit.c_str(), &st) != 0) {
    // These two codes mean there is no ".git" here; others, such as a refused permission, leave
    // that unknown and are reported.
    if (errno != ENOENT && errno != ENOTDIR) return Fail(PathError("stat", dotGit, errno));
    out.dataDir = folder;  // bare, or nothing at all
  } else if (S_ISDIR(st.st_mode)) {
    out.dataDir = dotGit;
  } else {
    auto text = ReadFileIfPresent(dotGit, kSmallFileLimit);
    if (!text) return Fail(text.error());
    if (!*text || !(*text)->starts_with(kGitdirPrefix)) {
      return Fail(".git file has no " + std::string(kGitdirPrefix) + " prefix");
    }
    // Only the first line after the prefix counts, and a relative target starts from the folder
    // holding the ".git" file, not from the working folder.
    out.dataDir = Against(folder, FirstLine(std::string_view(**text).substr(kGitdirPrefix.size())));
  }
  // A worktree's data folder names the folder it shares with the main repository.
  auto common = ReadFileIfPresent(out.dataDir + "/commondir", kSmallFileLimit);
  if (!common) return Fail(common.error());
  // An absent file or a blank first line falls back to the data folder, so commonDir is always
  // filled in.
  out.commonDir = *common && !FirstLine(**common).empty() ? Against(out.dataDir, FirstLine(**common)) : out.dataDir;
  return out;
}

Result<Repository> OpenRepository(std::string_view path) {
  auto folder = MakeAbsolute(path);
  if (!folder) return Fail(folder.error());
  const bool hasGitFile = [&] {
    struct stat st {};
    return ::lstat((*folder + "/.git").c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }();
  auto dirs = FindDataFolders(*folder);
  if (!dirs) return Fail(dirs.error());
  // When a ".git" file names the data folder, the note says where it points.
  auto missing = [&]() {
    Error e{std::string(kNoRepository)};
    if (!hasGitFile) {
      const auto top = EnclosingWorkTree(*folder);
      if (!top) return Fail(std::move(e));
      return Fail(
          std::move(e).WithNote({"The folder lies inside the work tree of a repository: point --path at its top folder",
                                 {{"path", *folder}, {"top", *top}}}));
    }
    Note note{".git file names no repository", {{"gitdir", dirs->dataDir}}};
    if (dirs->commonDir != dirs->dataDir) note.fields.emplace_back("commondir", dirs->commonDir);
    return Fail(std::move(e).WithNote(std::move(note)));
  };

  if (!IsFolder(dirs->dataDir) || !IsFolder(dirs->commonDir)) return missing();
  auto head = HasHead(dirs->dataDir, dirs->commonDir);
  if (!head) return Fail(head.error());
  const std::string objectsDir = dirs->commonDir + "/objects";
  if (!*head || !IsFolder(objectsDir)) return missing();
  auto config = ReadGitConfig(dirs->commonDir);
  if (!config) return Fail(config.error());
  if (!config->objectFormat.empty() && config->objectFormat != "sha1") {
    return Fail("object format " + config->objectFormat + " is not supported: only SHA-1 repositories can be read");
  }
  auto objects = ObjectStore::Open(objectsDir);
  if (!objects) return Fail(objects.error());
  (*objects)->SetPromisorRemote(config->promisorRemote);
  return Repository{std::move(dirs->dataDir), std::move(dirs->commonDir), std::move(*objects)};
}

}  // namespace quillbook::git
