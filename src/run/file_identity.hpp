// File identities (device and inode) and the folder descriptors they are read
// from: what the output folder's guard compares instead of path texts.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "util/error.hpp"

namespace quillbook::run {

/// What names one file on this machine, whatever path leads to it.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

inline FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

/// An open descriptor, closed when the owner goes away.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset();

 private:
  int fd_ = -1;
};

/// Opens the folder `path` for looking up names only (O_PATH), following
/// links on the way as any open by path does. Fails with "open <path>: ...".
Result<Fd> OpenFolderPath(const std::string& path);

/// The identity of the file open at `fd`.
Result<FileId> IdOfFd(int fd);

/// The identities of the folder open at `fd` and of every folder above it,
/// nearest first, ending with the root. Walked with ".." from the descriptor,
/// so links and bind mounts on the way there make no difference.
Result<std::vector<FileId>> Ancestry(int fd);

/// True when `id` is one of `chain`.
bool Contains(const std::vector<FileId>& chain, const FileId& id);

}  // namespace quillbook::run
