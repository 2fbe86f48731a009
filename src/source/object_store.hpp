// Read access to a repository's object store (loose objects, packs, alternates).
#pragma once

#include <git2/odb.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook::git {

/// Holds the process's use of libgit2: initialised with the first store and shut
/// down after the last one is gone.
class Library;

/// One object as stored: its type and its uncompressed bytes.
class RawObject {
 public:
  explicit RawObject(git_odb_object* object) : object_(object, git_odb_object_free) {}
  git_object_t type() const { return git_odb_object_type(object_.get()); }
  std::string_view data() const {
    return {static_cast<const char*>(git_odb_object_data(object_.get())), git_odb_object_size(object_.get())};
  }

 private:
  std::shared_ptr<git_odb_object> object_;
};

/// An opened object store, shared by the reader and by every lazily loaded
/// version; reads may come from any thread.
class ObjectStore {
 public:
  /// Opens the store in `objectsDir` (a data folder's "objects").
  static Result<std::shared_ptr<ObjectStore>> Open(const std::string& objectsDir);
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  /// Reads an object; the error text is "object not found" when it is absent,
  /// libgit2's description otherwise.
  Result<RawObject> Read(const git_oid& id) const;
  /// True when the object is present (checks the indexes, reads nothing).
  bool Exists(const git_oid& id) const;

 private:
  ObjectStore(std::shared_ptr<Library> library, git_odb* odb);
  std::shared_ptr<Library> library_;  ///< keeps libgit2 initialised while the store lives
  git_odb* odb_;                      ///< owned
  bool threadSafe_;                   ///< false: libgit2 lacks thread support, reads take mutex_
  mutable std::mutex mutex_;          ///< serialises reads when !threadSafe_
};

}  // namespace quillbook::git
