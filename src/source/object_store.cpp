#include "source/object_store.hpp"

#include <git2/common.h>
#include <git2/errors.h>
#include <git2/global.h>
#include <git2/odb_backend.h>
#include <git2/sys/odb_backend.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "source/file_text.hpp"
#include "source/loose_object.hpp"
#include "source/object_id.hpp"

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
    // process's memory: bound them, but high enough that the walk over every
    // commit and tree of a pack of a few hundred megabytes does not unmap and
    // map again over and over (RestartMapping lowers the bound once it is done).
    // Small windows let a lower bound give back what is no longer read.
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
  static constexpr std::size_t kWindowBytes = 8u << 20;
  static constexpr std::size_t kMappedBytes = 256u << 20;
  bool threadSafe_ = false;  ///< libgit2 was built with thread support
};

namespace {

std::string LastErrorText() {
  const git_error* e = git_error_last();
  return e && e->message ? e->message : "unknown libgit2 error";
}

}  // namespace

namespace {

// Levels of alternates followed: as Git, the stores named by alternates files
// down to the sixth level are read, the alternates file of the sixth is not.
constexpr int kMaxAlternateDepth = 6;

// `objectsDir` and the alternate stores it names (objects/info/alternates: one
// folder per line, absolute or relative to `objectsDir`; "#" starts a comment),
// recursively, each once. An alternates file that cannot be read is an error.
Status CollectStores(const std::string& objectsDir, int depth, std::vector<std::string>& out) {
  // Only folders that exist are stores; each is taken once, however named.
  std::unique_ptr<char, void (*)(void*)> real(::realpath(objectsDir.c_str(), nullptr), std::free);
  struct stat st {};
  if (!real || ::stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  for (const std::string& known : out) {
    if (known == real.get()) return {};
  }
  out.push_back(real.get());
  if (depth >= kMaxAlternateDepth) return {};
  auto text = ReadFileIfPresent(objectsDir + "/info/alternates", kSmallFileLimit);
  if (!text) return Fail(text.error());
  if (!*text) return {};
  std::string_view rest = **text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::string dir = line[0] == '/' ? std::string(line) : objectsDir + "/" + std::string(line);
    if (auto s = CollectStores(dir, depth + 1, out); !s) return s;
  }
  return {};
}

// An object database reading the packs of `stores` (the first is the store,
// the others its alternates); loose objects are read by ObjectStore itself.
Result<git_odb*> OpenPacks(const std::vector<std::string>& stores) {
  git_odb* odb = nullptr;
  if (git_odb_new(&odb) < 0) return Fail(LastErrorText());
  for (std::size_t i = 0; i < stores.size(); ++i) {
    git_odb_backend* packs = nullptr;
    if (git_odb_backend_pack(&packs, stores[i].c_str()) < 0) {
      if (i == 0) {
        git_odb_free(odb);
        return Fail(LastErrorText());
      }
      continue;  // an alternate that cannot be read holds nothing for us
    }
    const int rc = i == 0 ? git_odb_add_backend(odb, packs, 1) : git_odb_add_alternate(odb, packs, 1);
    if (rc < 0) {
      packs->free(packs);
      git_odb_free(odb);
      return Fail(LastErrorText());
    }
  }
  return odb;
}

}  // namespace

Result<std::vector<std::string>> ObjectFolders(const std::string& objectsDir) {
  std::vector<std::string> stores;
  if (auto s = CollectStores(objectsDir, 0, stores); !s) return Fail(s.error());
  return stores;
}

Result<std::shared_ptr<ObjectStore>> ObjectStore::Open(const std::string& objectsDir) {
  auto library = Library::Acquire();
  auto folders = ObjectFolders(objectsDir);
  if (!folders) return Fail(folders.error());
  const std::vector<std::string>& stores = *folders;
  if (stores.empty()) return Fail("no object folder " + objectsDir);
  auto odb = OpenPacks(stores);
  if (!odb) return Fail(odb.error());
  return std::shared_ptr<ObjectStore>(new ObjectStore(std::move(library), *odb, std::move(stores)));
}

void ObjectStore::RestartMapping(std::size_t mappedBytes) {
  git_libgit2_opts(GIT_OPT_SET_MWINDOW_MAPPED_LIMIT, mappedBytes);
  // Closing the packs unmaps every window, so first the old database goes
  // (libgit2 shares an open pack between databases); the fresh one maps only
  // what is read next. Should the packs not open again, reads from them
  // fail as for missing objects.
  git_odb_free(odb_);
  odb_ = nullptr;
  for (git_odb* spare : spare_) git_odb_free(spare);
  spare_.clear();
  if (auto fresh = OpenPacks(looseDirs_)) {
    odb_ = *fresh;
  } else if (git_odb_new(&odb_) < 0) {
    odb_ = nullptr;
  }
}

ObjectStore::ObjectStore(std::shared_ptr<Library> library, git_odb* odb, std::vector<std::string> looseDirs)
    : library_(std::move(library)), odb_(odb), looseDirs_(std::move(looseDirs)), threadSafe_(library_->threadSafe()) {}

ObjectStore::~ObjectStore() {
  for (git_odb* spare : spare_) git_odb_free(spare);
  if (odb_) git_odb_free(odb_);
}

git_odb* ObjectStore::Take() const {
  if (!threadSafe_ || !odb_) return odb_;
  {
    const std::lock_guard lock(spareMutex_);
    if (!spare_.empty()) {
      git_odb* odb = spare_.back();
      spare_.pop_back();
      return odb;
    }
  }
  auto fresh = OpenPacks(looseDirs_);
  return fresh ? *fresh : odb_;
}

void ObjectStore::Return(git_odb* odb) const {
  if (odb == odb_) return;
  const std::lock_guard lock(spareMutex_);
  try {
    spare_.push_back(odb);
  } catch (const std::bad_alloc&) {
    git_odb_free(odb);
  }
}

Result<RawObject> ObjectStore::Read(const git_oid& id) const {
  {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!threadSafe_) lock.lock();
    git_odb_object* object = nullptr;
    git_odb* odb = Take();
    const int rc = odb ? git_odb_read(&object, odb, &id) : GIT_ENOTFOUND;
    Return(odb);
    if (rc == 0) return RawObject::FromOdb(object);
    if (rc != GIT_ENOTFOUND) return Fail(LastErrorText());
  }
  for (const std::string& dir : looseDirs_) {
    auto loose = ReadLooseObject(dir, id);
    if (!loose) return Fail(loose.error());
    if (*loose) return RawObject::FromBytes((*loose)->type, std::move((*loose)->data));
  }
  return Fail("object not found");
}

Error MissingObject(const ObjectStore& objects, const git_oid& id, std::string_view path, const git_oid& commit) {
  Note note{"Missing object", {{"id", OidText(id)}}};
  if (!path.empty()) note.fields.emplace_back("path", std::string(path));
  note.fields.emplace_back("commit", OidText(commit));
  const std::string& remote = objects.promisorRemote();
  if (!remote.empty()) {
    note.fields.emplace_back("cause", "the repository is a partial clone (promisor remote " + remote +
                                          "), whose missing contents were never fetched");
    note.fields.emplace_back("fix", "fetch them with the filter removed (git config --unset remote." + remote +
                                        ".partialclonefilter; git fetch --refetch " + remote +
                                        ") or make a full clone");
  }
  return Error("object not found").WithNote(std::move(note));
}

std::optional<std::size_t> ObjectStore::Size(const git_oid& id) const {
  {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!threadSafe_) lock.lock();
    std::size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    git_odb* odb = Take();
    const int rc = odb ? git_odb_read_header(&size, &type, odb, &id) : GIT_ENOTFOUND;
    Return(odb);
    if (rc == 0) return size;
  }
  for (const std::string& dir : looseDirs_) {
    if (auto size = LooseObjectSize(dir, id)) return size;
  }
  return std::nullopt;
}

bool ObjectStore::Exists(const git_oid& id) const {
  {
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!threadSafe_) lock.lock();
    if (odb_ && git_odb_exists(odb_, &id) == 1) return true;
  }
  for (const std::string& dir : looseDirs_) {
    if (HasLooseObject(dir, id)) return true;
  }
  return false;
}

}  // namespace quillbook::git
