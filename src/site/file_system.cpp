/*
 * Forwards each operation to the matching system call and retries nothing, so a short or
 * interrupted write reaches the caller as it happened, with errno as the call left it.
 */
#include "site/file_system.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace quillbook::site {

int FileSystem::OpenAt(int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }

ssize_t FileSystem::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

int FileSystem::Close(int fd) { return ::close(fd); }

int FileSystem::MkdirAt(int dir, const char* name, mode_t mode) { return ::mkdirat(dir, name, mode); }

int FileSystem::SymlinkAt(const char* target, int dir, const char* name) { return ::symlinkat(target, dir, name); }

int FileSystem::LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags) {
  return ::linkat(fromDir, from, toDir, to, flags);
}

int FileSystem::RenameAt(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  // renameat2 is used because renameat takes no flags; with flags 0 the two act alike.
  return ::renameat2(fromDir, from, toDir, to, flags);
}

int FileSystem::UnlinkAt(int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); }

FileSystem& SystemFileSystem() {
  // Built once, on the first call, even when several threads make it together.
  static FileSystem real;
  return real;
}

}  // namespace quillbook::site
