// Read access to a repository's object store (loose objects, packs, alternates).
#pragma once

#include <git2/odb.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.hpp"

namespace quillbook::git {

/// Holds the process's use of libgit2: initialised with the first store and shut
/// down after the last one is gone.
class Library;

/// One object as stored: its type and its uncompressed bytes.
class RawObject {
 public:
  /// An object libgit2 read (from a pack); takes ownership.
  static RawObject FromOdb(git_odb_object* object) {
    std::shared_ptr<git_odb_object> owner(object, git_odb_object_free);
    const std::string_view data(static_cast<const char*>(git_odb_object_data(object)), git_odb_object_size(object));
    return RawObject(git_odb_object_type(object), std::move(owner), data);
  }
  /// An object read from its loose file.
  static RawObject FromBytes(git_object_t type, std::string bytes) {
    auto owner = std::make_shared<const std::string>(std::move(bytes));
    const std::string_view data(*owner);
    return RawObject(type, std::move(owner), data);
  }
  git_object_t type() const { return type_; }
  std::string_view data() const { return data_; }

 private:
  RawObject(git_object_t type, std::shared_ptr<const void> owner, std::string_view data)
      : type_(type), owner_(std::move(owner)), data_(data) {}
  git_object_t type_;
  std::shared_ptr<const void> owner_;  ///< keeps the bytes alive
  std::string_view data_;
};

/// The object folders a store in `objectsDir` reads: the folder itself and
/// the alternates it names, as deep as Git follows them, each once (resolved
/// paths). Folders that do not exist are left out; an alternates file that
/// cannot be read is an error.
Result<std::vector<std::string>> ObjectFolders(const std::string& objectsDir);

/// An opened object store, shared by the reader and by every lazily loaded
/// version; reads may come from any thread.
class ObjectStore {
 public:
  /// Opens the store in `objectsDir` (a data folder's "objects"), with the
  /// alternate stores it names. Packs are read through libgit2; loose objects
  /// are read here, so that a loose file whose header lies about its length
  /// is refused instead of reaching libgit2's loose reader.
  static Result<std::shared_ptr<ObjectStore>> Open(const std::string& objectsDir);
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  /// Reads an object; the error text is "object not found" when it is absent,
  /// libgit2's description otherwise.
  Result<RawObject> Read(const git_oid& id) const;
  /// The object's length from its header alone (a pack entry's or a loose
  /// file's start), without inflating the content; nullopt when the object
  /// is absent or its header cannot be read.
  std::optional<std::size_t> Size(const git_oid& id) const;
  /// Unmaps every pack window and bounds the bytes of pack files mapped at
  /// once (for the whole process) to `mappedBytes` from here on: for reads of
  /// single objects here and there, after a walk that needed more. Only while
  /// no other thread reads from the store.
  void RestartMapping(std::size_t mappedBytes);
  /// True when the object is present (checks the indexes, reads nothing).
  bool Exists(const git_oid& id) const;

  /// Names the remote that may hold objects absent here (a partial clone);
  /// set once, before the store is shared.
  void SetPromisorRemote(std::string remote) { promisorRemote_ = std::move(remote); }
  /// The promisor remote; empty when the repository is no partial clone.
  const std::string& promisorRemote() const { return promisorRemote_; }

 private:
  ObjectStore(std::shared_ptr<Library> library, git_odb* odb, std::vector<std::string> looseDirs);
  /// A database for one read: a spare one, a new one, or (when none opens,
  /// or without thread support) odb_; given back with Return.
  git_odb* Take() const;
  void Return(git_odb* odb) const;

  std::shared_ptr<Library> library_;    ///< keeps libgit2 initialised while the store lives
  git_odb* odb_;                        ///< owned; pack files only
  std::vector<std::string> looseDirs_;  ///< the store and its alternates, in lookup order
  bool threadSafe_;                     ///< false: libgit2 lacks thread support, reads take mutex_
  mutable std::mutex mutex_;            ///< serialises reads when !threadSafe_
  /// Databases over the same packs, each used by one read at a time: libgit2
  /// holds a database's lock for the whole of a read (inflating and applying
  /// deltas), so the workers' reads through one database went one at a time.
  /// The packs themselves are shared between them. Grows to the number of
  /// reads at once; guarded by spareMutex_.
  mutable std::vector<git_odb*> spare_;
  mutable std::mutex spareMutex_;  ///< guards spare_
  std::string promisorRemote_;     ///< empty: no partial clone
};

/// The error for object `id`, absent from `objects`, that `path` (a file or
/// folder of the tree; empty for a commit) needed in commit `commit`:
/// "object not found", with a note naming the three (and, for a partial
/// clone, how to fetch what is missing) to report before it.
Error MissingObject(const ObjectStore& objects, const git_oid& id, std::string_view path, const git_oid& commit);

}  // namespace quillbook::git
