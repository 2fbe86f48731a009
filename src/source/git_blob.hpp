// Version content loaded on demand from a repository's object store.
#pragma once

#include <git2/oid.h>

#include <memory>

#include "model/version.hpp"
#include "source/object_store.hpp"

namespace quillbook::git {

/// The bytes of one blob, read from the store each time they are asked for, so
/// that a long history holds ids in memory rather than contents.
class GitBlob final : public Blob {
 public:
  GitBlob(const git_oid& id, std::shared_ptr<const ObjectStore> objects) : id_(id), objects_(std::move(objects)) {}
  /// Reads the blob; "object not found" when it is gone.
  Result<Bytes> Read() const override;

 private:
  git_oid id_;                                ///< the blob's id
  std::shared_ptr<const ObjectStore> objects_;  ///< the store it lives in
};

}  // namespace quillbook::git
