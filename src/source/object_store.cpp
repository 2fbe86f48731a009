#include "source/object_store.hpp"

#include <git2/common.h>
#include <git2/errors.h>
#include <git2/global.h>

namespace quillbook::git {

class Library {
 public:
  Library() {
    git_libgit2_init();
    // The reader reads each commit once and keeps the trees it compares with
    // itself; libgit2's object cache would only cost time and memory.
    git_libgit2_opts(GIT_OPT_ENABLE_CACHING, 0);
    // Re-hashing every object read would cost a fifth of the reading time; Git
    // itself does not check ids on read either.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
    // Pack files are mapped in windows, and mapped pages count as the
    // process's memory: bound them, but high enough that a pack of a few
    // hundred megabytes is not unmapped and mapped again over and over.
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_SIZE, static_cast<std::size_t>(kWindowBytes));
    git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, static_cast<std::size_t>(kMappedBytes));
    threadSafe_ = (git_libgit2_features() & GIT_FEATURE_THREADS) != 0;
  }
  ~Library() { git_libgit2_shutdown(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool threadSafe() const { return threadSafe_; }

  /// The process's one instance, made on first use.
  static std::shared_ptr<Library> Acquire() {
    // Never destroyed, so that stores outliving static destruction stay valid.
    static auto* mutex = new std::mutex;
    static auto* current = new std::weak_ptr<Library>;
    std::lock_guard lock(*mutex);
    auto library = current->lock();
    if (!library) {
      library = std::make_shared<Library>();
      *current = library;
    }
    return library;
  }

 private:
  static constexpr std::size_t kWindowBytes = 64u << 20;
  static constexpr std::size_t kMappedBytes = 256u << 20;
  bool threadSafe_ = false;  ///< libgit2 was built with thread support
};

namespace {

std::string LastErrorText() {
  const git_error* e = git_error_last();
  return e && e->message ? e->message : "unknown libgit2 error";
}

}  // namespace

Result<std::shared_ptr<ObjectStore>> ObjectStore::Open(const std::string& objectsDir) {
  auto library = Library::Acquire();
  git_odb* odb = nullptr;
  if (git_odb_open(&odb, objectsDir.c_str()) < 0) return Fail(LastErrorText());
  return std::shared_ptr<ObjectStore>(new ObjectStore(std::move(library), odb));
}

ObjectStore::ObjectStore(std::shared_ptr<Library> library, git_odb* odb)
    : library_(std::move(library)), odb_(odb), threadSafe_(library_->threadSafe()) {}

ObjectStore::~ObjectStore() { git_odb_free(odb_); }

Result<RawObject> ObjectStore::Read(const git_oid& id) const {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (!threadSafe_) lock.lock();
  git_odb_object* object = nullptr;
  const int rc = git_odb_read(&object, odb_, &id);
  if (rc == GIT_ENOTFOUND) return Fail("object not found");
  if (rc < 0) return Fail(LastErrorText());
  return RawObject(object);
}

bool ObjectStore::Exists(const git_oid& id) const {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (!threadSafe_) lock.lock();
  return git_odb_exists(odb_, &id) == 1;
}

}  // namespace quillbook::git
