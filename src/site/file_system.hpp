// The system calls that write into the output folder, behind one interface:
// the run uses the real calls, a test hands in an implementation that fails
// where it is told to, so the path under test is the production path.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace quillbook::site {

/// Each member makes the system call of its name with the same arguments and
/// returns what it returns, with errno set on failure. The defaults are the
/// real calls; a test overrides the ones it makes fail.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int OpenAt(int dir, const char* name, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Close(int fd);
  virtual int MkdirAt(int dir, const char* name, mode_t mode);
  virtual int SymlinkAt(const char* target, int dir, const char* name);
  virtual int LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags);
  virtual int RenameAt(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
  virtual int UnlinkAt(int dir, const char* name, int flags);
};

/// The real system calls, shared by the whole process (it holds no state).
FileSystem& SystemFileSystem();

}  // namespace quillbook::site
