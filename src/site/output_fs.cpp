/*
 * Wraps the system calls that make folders, files and links, and turns failures of the last two
 * into a Status that names the call and the path. WriteFile and Symlink ask the shared hook first,
 * so a test can choose the errno; MakeDirs does not consult it.
 */
#include "site/output_fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillbook::output {
namespace {

// The installed test hook; empty in production.
FailureHook& Hook() {
  static FailureHook hook;
  return hook;
}

// The errno the test hook chooses for this call; 0: make the call.
int InjectedFailure(Op op, const std::string& path) { return Hook() ? Hook()(op, path) : 0; }

}  // namespace

void SetFailureHook(FailureHook hook) { Hook() = std::move(hook); }

bool FailureHookInstalled() { return static_cast<bool>(Hook()); }

void MakeDirs(const std::string& path) {
  if (path.empty()) return;
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return;
  // Only ENOENT points to a missing parent; for other errors, making parents would not help.
  if (errno != ENOENT) return;
  // Create the parents first, then this folder.
  std::string parent = path;
  while (!parent.empty() && parent.back() == '/') parent.pop_back();
  const auto slash = parent.rfind('/');
  // A single relative element or a child of "/" has no parent left to make, which also ends the
  // recursion: "a/b/c" goes to "a/b", then "a".
  if (slash == std::string::npos || slash == 0) return;
  MakeDirs(parent.substr(0, slash));
  ::mkdir(path.c_str(), 0755);
}

Status WriteFile(const std::string& path, std::string_view bytes, mode_t mode) {
  if (const int err = InjectedFailure(Op::Open, path)) return Fail(PathError("open", path, err));
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(PathError("open", path, errno));
  // Checked after the open, so an injected write failure leaves the file created and empty.
  if (const int err = InjectedFailure(Op::Write, path)) {
    ::close(fd);
    return Fail(PathError("write", path, err));
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return Fail(PathError("write", path, err));
    }
    // A write may take fewer bytes than asked; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // close can report a delayed write error. EINTR counts as done and is not retried, since the
  // descriptor may already be released and reused.
  if (::close(fd) != 0 && errno != EINTR) return Fail(PathError("close", path, errno));
  return {};
}

Status Symlink(const std::string& target, const std::string& link) {
  if (const int err = InjectedFailure(Op::Symlink, link)) return Fail(PathError("symlink " + target, link, err));
  int rc;
  do {
    // symlink does not replace an existing entry; that case returns as an EEXIST error.
    rc = ::symlink(target.c_str(), link.c_str());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail(PathError("symlink " + target, link, errno));
  return {};
}

}  // namespace quillbook::output
