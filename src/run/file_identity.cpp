/*
 * Identifies folders by what fstat reports instead of by path spelling, and lists a folder's
 * ancestors up to the root. A caller opens a folder, passes its descriptor to Ancestry and
 * searches the chain with Contains.
 */
#include "run/file_identity.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillbook::run {

namespace {
// Far more levels than any path can spell; only a file system that loops
// would reach it.
constexpr std::size_t kMaxLevels = 1u << 16;
}  // namespace

void Fd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the descriptor as gone, so a second Reset closes nothing.
  fd_ = -1;
}

Result<Fd> OpenFolderPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(PathError("open", path, errno));
  return Fd(fd);
}

Result<FileId> IdOfFd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail("fstat: " + ErrnoText(errno));
  return IdOf(st);
}

Result<std::vector<FileId>> Ancestry(int fd) {
  auto first = IdOfFd(fd);
  if (!first) return Fail(first.error());
  // The chain starts with the folder itself, so Contains also finds the folder in its own
  // ancestry.
  std::vector<FileId> chain{*first};
  Fd current;
  // The first step borrows the caller's descriptor, which stays open.
  int at = fd;
  while (chain.size() < kMaxLevels) {
    Fd parent(::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return Fail("open ..: " + ErrnoText(errno));
    auto id = IdOfFd(parent.get());
    if (!id) return Fail(id.error());
    if (*id == chain.back()) return chain;  // the root is its own parent
    chain.push_back(*id);
    // current owns the parent's descriptor while at borrows its number for the next openat.
    current = std::move(parent);
    at = current.get();
  }
  return Fail("open ..: too many levels of folders");
}

bool Contains(const std::vector<FileId>& chain, const FileId& id) {
  return std::find(chain.begin(), chain.end(), id) != chain.end();
}

}  // namespace quillbook::run
