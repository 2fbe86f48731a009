// A content file of a folder, read when its bytes are needed rather than when it is listed.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "model/version.hpp"

namespace quillbook {

/// The content folder's descriptor, shared by the blobs of one listing and
/// closed with the last of them.
class FolderRoot {
 public:
  explicit FolderRoot(int fd) : fd_(fd) {}
  ~FolderRoot();
  FolderRoot(const FolderRoot&) = delete;
  FolderRoot& operator=(const FolderRoot&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;  ///< open on the content folder for the blobs' lifetime
};

/// What the listing saw of a file: which file it is and the state of its bytes.
struct ListedFile {
  dev_t dev = 0;          ///< device of the file opened at listing
  ino_t ino = 0;          ///< its inode
  std::size_t size = 0;   ///< its length then
  struct timespec mtime;  ///< its modification time then
};

/// The bytes of a listed file, read again on every Read: the file opened
/// beneath the content folder's descriptor by the path the listing opened,
/// following no link, and taken only when it is still the file listed (device
/// and inode) with the length and modification time it had. A file removed,
/// replaced (by another file or a link) or changed since is an error, so no
/// other file is ever read in its place and every read of one run gives the
/// listed bytes.
class FolderBlob final : public Blob {
 public:
  /// `relative`: the path below the root the listing opened (a link's
  /// resolved target); `shown`: the path errors name.
  FolderBlob(std::shared_ptr<const FolderRoot> root, std::string relative, std::string shown, ListedFile listed);
  Result<Bytes> Read() const override;
  std::optional<std::size_t> Size() const override { return listed_.size; }

 private:
  std::shared_ptr<const FolderRoot> root_;
  std::string relative_;  ///< opened beneath the root
  std::string shown_;     ///< the path as walked, for errors
  ListedFile listed_;
};

/// Whether the file opened as `st` is the one `listed` describes, bytes unchanged.
bool SameAsListed(const struct stat& st, const ListedFile& listed);

}  // namespace quillbook
