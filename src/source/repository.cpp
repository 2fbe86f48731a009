#include "source/repository.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "source/file_text.hpp"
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
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The data folder named by the ".git" entry of `folder`, or `folder` itself.
Result<std::string> DataFolder(const std::string& folder) {
  const std::string dotGit = folder + "/.git";
  struct stat st{};
  if (::stat(dotGit.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return folder;  // bare, or nothing at all
    return std::unexpected(PathError("stat", dotGit, errno));
  }
  if (S_ISDIR(st.st_mode)) return dotGit;
  auto text = ReadFileIfPresent(dotGit);
  if (!text) return std::unexpected(text.error());
  if (!*text || !(*text)->starts_with(kGitdirPrefix)) {
    return Fail(".git file has no " + std::string(kGitdirPrefix) + " prefix");
  }
  std::string_view rest = std::string_view(**text).substr(kGitdirPrefix.size());
  rest = TrimBlanks(rest.substr(0, rest.find('\n')));
  if (!rest.empty() && rest[0] == '/') return std::string(rest);
  return folder + "/" + std::string(rest);
}

}  // namespace

Result<Repository> OpenRepository(std::string_view path) {
  auto expanded = ExpandHome(path);
  if (!expanded) return std::unexpected(expanded.error());
  auto folder = MakeAbsolute(*expanded);
  if (!folder) return std::unexpected(folder.error());
  auto dataDir = DataFolder(*folder);
  if (!dataDir) return std::unexpected(dataDir.error());

  if (!IsFolder(*dataDir)) return Fail(std::string(kNoRepository));
  auto head = HasHead(*dataDir);
  if (!head) return std::unexpected(head.error());
  const std::string objectsDir = *dataDir + "/objects";
  if (!*head || !IsFolder(objectsDir)) return Fail(std::string(kNoRepository));
  auto objects = ObjectStore::Open(objectsDir);
  if (!objects) return Fail(std::string(kNoRepository));
  return Repository{std::move(*dataDir), std::move(*objects)};
}

}  // namespace quillbook::git
