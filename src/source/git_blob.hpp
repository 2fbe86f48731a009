// Version content loaded on demand from a repository's object store.
#pragma once

#include <git2/oid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/version.hpp"
#include "source/object_store.hpp"

namespace quillbook::git {

/// The bytes of one blob, read from the store each time they are asked for, so
/// that a long history holds ids in memory rather than contents.
class GitBlob final : public Blob {
 public:
  /// `path` (shared by the versions of one file) and `commit` say what the
  /// blob is, for the error when it cannot be read.
  GitBlob(const git_oid& id, std::shared_ptr<const ObjectStore> objects, std::shared_ptr<const std::string> path,
          const git_oid& commit)
      : id_(id), commit_(commit), objects_(std::move(objects)), path_(std::move(path)) {}
  /// Reads the blob; "object not found" (with a note naming blob, path and
  /// commit) when it is gone.
  Result<Bytes> Read() const override;
  /// The length the object's header gives, without inflating it; read once
  /// (the run asks for it several times: the size check, the bytes in flight
  /// of a page and of the page after it).
  std::optional<std::size_t> Size() const override;
  /// The object's id: the hash of its bytes.
  std::string ContentId() const override;

 private:
  git_oid id_;                                  ///< the blob's id
  git_oid commit_;                              ///< the commit whose tree holds it
  std::shared_ptr<const ObjectStore> objects_;  ///< the store it lives in
  std::shared_ptr<const std::string> path_;     ///< the file's path
  /// The length once read (kUnread before, and while it cannot be read).
  static constexpr std::uint64_t kUnread = ~std::uint64_t{0};
  mutable std::atomic<std::uint64_t> size_{kUnread};
};

}  // namespace quillbook::git
