#include "site/output_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "site/folder_cursor.hpp"

namespace quillbook::site {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
const std::string kTemp(kTempName);

// An entry name the tree gives: one path element that names something new in
// its folder ("." and ".." name the folder and its parent).
bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The errno for a name the tree cannot give: EINVAL for what is not one
// element, ENAMETOOLONG past the longest name a folder holds; 0 when fine.
int NameError(std::string_view name) {
  if (!IsEntryName(name)) return EINVAL;
  return name.size() > NAME_MAX ? ENAMETOOLONG : 0;
}

int OpenAt(FileSystem& fs, int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = fs.OpenAt(dir, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `bytes`; 0 or the errno of the failed write.
int WriteAll(FileSystem& fs, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = fs.Write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Entries are made relative to open folders, so no path is ever handed to the
// system whole; the limit on a path's length still holds for the output, so
// that every entry can be reached by its path afterwards.
bool TooLong(std::size_t pathSize) { return pathSize >= PATH_MAX; }

// The entry's path below the output folder as the record holds it: the
// folder's non-empty elements and the name, joined by "/".
std::string RelOf(std::string_view folder, std::string_view name) {
  std::string rel;
  rel.reserve(folder.size() + name.size() + 1);
  while (!folder.empty()) {
    const auto slash = folder.find('/');
    const std::string_view element = folder.substr(0, slash);
    folder.remove_prefix(slash == std::string_view::npos ? folder.size() : slash + 1);
    if (element.empty()) continue;
    rel.append(element);
    rel += '/';
  }
  rel.append(name);
  return rel;
}

// What identifies an entry on disk: its kind, inode and the inode's birth.
struct Identity {
  mode_t type = 0;  ///< S_IFREG, S_IFLNK, S_IFDIR or another
  ino_t ino = 0;
  std::uint64_t born = 0;  ///< birth time in nanoseconds; 0: the file system has none

  RecordEntry Entry(EntryKind kind) const { return RecordEntry{kind, ino, born, {}}; }
};

// The identity of `name` in `dir` (a link itself, not its target); with an
// empty name, of the file open at `dir`. False with errno set when it cannot be had.
bool IdentityAt(int dir, const char* name, Identity& id) {
  struct statx st {};
  const int flags = name[0] == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
  if (::statx(dir, name, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0) return false;
  id.type = st.stx_mode & S_IFMT;
  id.ino = static_cast<ino_t>(st.stx_ino);
  id.born = (st.stx_mask & STATX_BTIME) != 0
                ? static_cast<std::uint64_t>(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec
                : 0;
  return true;
}

// True when what stands there is what the record lists.
bool Matches(const Identity& id, const RecordEntry& entry) {
  const mode_t want = entry.kind == EntryKind::Folder ? S_IFDIR : entry.kind == EntryKind::Link ? S_IFLNK : S_IFREG;
  return id.type == want && id.ino == entry.ino && (entry.born == 0 || id.born == 0 || id.born == entry.born);
}

// The error of a write into a folder that cannot be made or reached; `why`
// says what clashed, when it was an entry of this run.
Error FolderError(const std::string& op, const std::string& shown, int err, const std::string& why) {
  if (err == EXDEV) return Error(op + " " + shown + ": another file system is mounted on the way");
  if (!why.empty()) return Error(PathError(op, shown, err).text() + ": " + why);
  return PathError(op, shown, err);
}

// A name that holds something this program did not write.
Error Foreign(const std::string& op, const std::string& shown) {
  return Error(PathError(op, shown, EEXIST).text() + ", which this program did not write");
}

// `path` split into its folder and its last element.
std::pair<std::string_view, std::string_view> Split(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    entry_ = other.entry_;
    other.fd_ = -1;
  }
  return *this;
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

/// The first piece of memory the tree takes for its entries; later pieces grow.
constexpr std::size_t kArenaPiece = 256u << 10;

}  // namespace

OutputTree::OutputTree(FileSystem& fs, int root, int rootError)
    : fs_(&fs),
      root_(root),
      rootError_(rootError),
      arena_(std::make_unique<std::pmr::monotonic_buffer_resource>(kArenaPiece)),
      written_(arena_.get()) {}

OutputTree OutputTree::Missing(int err, FileSystem& fs) { return OutputTree(fs, -1, err); }

void OutputTree::AddWritten(std::string_view rel, const RecordEntry& entry) {
  if (keptOwner_ == nullptr && !owner_.file.empty()) {
    // Kept once for all the entries written for it.
    std::pmr::polymorphic_allocator<char> alloc(arena_.get());
    auto keep = [&](const std::string& text) {
      char* chars = alloc.allocate(text.size() + 1);
      text.copy(chars, text.size());
      return std::string_view(chars, text.size());
    };
    KeptOwner* kept = alloc.new_object<KeptOwner>();
    kept->file = keep(owner_.file);
    kept->commit = keep(owner_.commit);
    keptOwner_ = kept;
  }
  written_.emplace(rel, Written{entry, owner_.file.empty() ? nullptr : keptOwner_});
}

Result<OutputTree> OutputTree::Open(int root, const std::string& out, RecordState earlier, FileSystem& fs) {
  OutputTree tree(fs, root, 0);
  tree.out_ = out;
  tree.mount_ = MountIdOf(root);
  const std::string shown = (out.ends_with('/') ? out : out + "/") + std::string(kRecordFile);

  // Temporary names an earlier run left behind when it was killed.
  for (const std::string& name : earlier.temps) {
    Identity id;
    if (IsEntryName(name) && IdentityAt(root, name.c_str(), id) && (id.type == S_IFREG || id.type == S_IFLNK)) {
      if (fs.UnlinkAt(root, name.c_str(), 0) != 0 && errno != ENOENT) {
        return Fail(PathError("remove", (out.ends_with('/') ? out : out + "/") + name, errno));
      }
    }
  }
  // Entries whose placing was never confirmed: whichever of their possible
  // entries stands there now is the one.
  {
    FolderCursor cursor(root, tree.mount_);
    for (auto& [path, candidates] : earlier.unsure) {
      const auto [folder, name] = Split(path);
      const int dir = cursor.Open(folder);
      Identity id;
      if (dir < 0 || !IdentityAt(dir, std::string(name).c_str(), id)) continue;
      for (const RecordEntry& c : candidates) {
        if (Matches(id, c)) {
          earlier.entries[path] = c;
          break;
        }
      }
    }
    earlier.unsure.clear();
  }

  // The record anew: what is there now, in path order.
  std::vector<const std::pair<const std::string, RecordEntry>*> sorted;
  sorted.reserve(earlier.entries.size());
  for (const auto& e : earlier.entries) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  std::string text = HeaderLine() + TempLine(kTempName);
  for (const auto* e : sorted) text += EntryLine(e->first, e->second);
  // They are all in place: confirmed at once, so that a run that writes
  // nothing leaves no entry for the next one to look up on disk.
  if (!sorted.empty()) text += ConfirmLine();

  // A record that is there is replaced whole; a first one is made in place,
  // so that no temporary name is left that no record lists.
  const std::string recordName(kRecordFile);
  const char* name = earlier.found ? kTemp.c_str() : recordName.c_str();
  const int fd = OpenAt(fs, root, name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(PathError("open", shown, errno));
  if (const int err = WriteAll(fs, fd, text)) {
    fs.Close(fd);
    if (earlier.found) fs.UnlinkAt(root, name, 0);
    return Fail(PathError("write", shown, err));
  }
  if (earlier.found && fs.RenameAt(root, name, root, recordName.c_str(), 0) != 0) {
    const int err = errno;
    fs.Close(fd);
    fs.UnlinkAt(root, name, 0);
    return Fail(PathError("rename", shown, err));
  }
  tree.journal_ = Journal(fs, fd, shown);
  for (const auto& [path, entry] : earlier.entries) {
    if (entry.kind == EntryKind::File) tree.earlierFiles_.emplace(path, EarlierFile{entry.digest, entry.key});
  }
  tree.earlier_ = std::move(earlier);
  return tree;
}

OutputTree::OutputTree(OutputTree&& other) noexcept
    : fs_(other.fs_),
      root_(other.root_),
      rootError_(other.rootError_),
      mount_(other.mount_),
      out_(std::move(other.out_)),
      journal_(std::move(other.journal_)),
      earlier_(std::move(other.earlier_)),
      arena_(std::move(other.arena_)),
      written_(std::move(other.written_)),
      owner_(std::move(other.owner_)),
      keptOwner_(other.keptOwner_),
      why_(std::move(other.why_)),
      cached_(std::move(other.cached_)),
      cachedFd_(other.cachedFd_),
      failed_(std::move(other.failed_)),
      earlierFiles_(std::move(other.earlierFiles_)),
      linkByDescriptor_(other.linkByDescriptor_),
      placed_(other.placed_),
      kept_(other.kept_),
      failedWhy_(std::move(other.failedWhy_)) {
  other.root_ = -1;
  other.cachedFd_ = -1;
}

OutputTree::~OutputTree() {
  journal_ = Journal();  // confirms what is in place before the lock goes with the root
  if (cachedFd_ >= 0) ::close(cachedFd_);
  if (root_ >= 0) ::close(root_);
}

const RecordEntry* OutputTree::Earlier(const OutputPath& path) const {
  const auto it = earlier_.entries.find(RelOf(path.folder, path.name));
  return it == earlier_.entries.end() ? nullptr : &it->second;
}

int OutputTree::FolderStep(int dir, const std::string& name, const std::string& rel) {
  if (rel == kRecordFile || rel == kTempName) return -EEXIST;  // the run's own names
  bool made = fs_->MkdirAt(dir, name.c_str(), 0755) == 0;
  int madeErr = !made && errno != EEXIST ? errno : 0;
  int next = OpenAt(*fs_, dir, name.c_str(), kDirFlags);
  int openErr = errno;
  if (next < 0 && !made && (openErr == ENOTDIR || openErr == ELOOP)) {
    if (const auto it = written_.find(rel); it != written_.end()) {
      // A file of this run where this entry needs a folder: both sides named.
      const KeptOwner file = it->second.owner ? *it->second.owner : KeptOwner{};
      why_ = rel + " is a file in commit " + std::string(file.commit) + " (" + std::string(file.file) +
             ") and a folder in commit " + owner_.commit + " (" + owner_.file + ")";
      return -ENOTDIR;
    }
    // A file or link of the earlier site where this run needs a folder: it
    // goes now, as this run replaces it.
    const auto it = earlier_.entries.find(rel);
    Identity id;
    if (it != earlier_.entries.end() && it->second.kind != EntryKind::Folder && !written_.contains(rel) &&
        IdentityAt(dir, name.c_str(), id) && Matches(id, it->second) && fs_->UnlinkAt(dir, name.c_str(), 0) == 0) {
      if (!journal_.Append(RemovedLine(rel))) return -EIO;
      made = fs_->MkdirAt(dir, name.c_str(), 0755) == 0;
      madeErr = made ? 0 : errno;
      next = OpenAt(*fs_, dir, name.c_str(), kDirFlags);
      openErr = errno;
    }
  }
  if (next < 0) return -(madeErr != 0 ? madeErr : openErr == ELOOP ? ENOTDIR : openErr);
  if (mount_ != 0 && MountIdOf(next) != mount_) {
    ::close(next);
    return -EXDEV;
  }
  if (written_.contains(rel)) return next;
  Identity id;
  if (!IdentityAt(next, "", id)) {
    const int err = errno;
    ::close(next);
    return -err;
  }
  const RecordEntry entry = id.Entry(EntryKind::Folder);
  if (made) {
    if (auto ok = journal_.Append(EntryLine(rel, entry)); !ok) {
      ::close(next);
      fs_->UnlinkAt(dir, name.c_str(), AT_REMOVEDIR);
      return -EIO;
    }
    AddWritten(rel, entry);
  } else if (const auto it = earlier_.entries.find(rel); it != earlier_.entries.end() && Matches(id, it->second)) {
    AddWritten(rel, entry);
  }
  // Otherwise a folder this program did not make: written into, never recorded.
  return next;
}

int OutputTree::Folder(const std::string& folder) {
  if (root_ < 0) return -rootError_;
  if (folder.empty()) return root_;
  if (cachedFd_ >= 0 && folder == cached_) return cachedFd_;
  if (const auto it = failed_.find(folder); it != failed_.end()) return -it->second;
  if (TooLong(out_.size() + 1 + folder.size())) return -ENAMETOOLONG;

  int dir = root_;
  int err = 0;
  std::string_view rest(folder);
  std::string element;
  std::string rel;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    element.assign(rest.substr(0, slash));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (element.empty()) continue;
    if (!IsEntryName(element)) {
      err = EINVAL;
      break;
    }
    if (!rel.empty()) rel += '/';
    rel += element;
    why_.clear();
    const int next = FolderStep(dir, element, rel);
    if (dir != root_) ::close(dir);
    if (next < 0) {
      if (!why_.empty()) failedWhy_.emplace(folder, std::move(why_));
      err = -next;
      dir = -1;
      break;
    }
    dir = next;
  }
  if (err != 0) {
    if (dir >= 0 && dir != root_) ::close(dir);
    failed_.emplace(folder, err);
    return -err;
  }
  if (dir == root_) return root_;  // only empty elements
  if (cachedFd_ >= 0) ::close(cachedFd_);
  cached_ = folder;
  cachedFd_ = dir;
  return dir;
}

bool OutputTree::SameAsEarlier(const OutputPath& path, std::string_view bytes) const {
  const auto it = earlierFiles_.find(RelOf(path.folder, path.name));
  return it != earlierFiles_.end() && it->second.digest == DigestOf(bytes);
}

bool OutputTree::SameInputs(const OutputPath& path, const Digest& key) const {
  if (key == Digest{}) return false;
  const auto it = earlierFiles_.find(RelOf(path.folder, path.name));
  return it != earlierFiles_.end() && it->second.key == key;
}

bool OutputTree::KeepUnchanged(const OutputPath& path, const Digest& key) {
  if (key == Digest{} || NameError(path.name) != 0 || TooLong(path.text.size())) return false;
  const std::string rel = RelOf(path.folder, path.name);
  const auto it = earlier_.entries.find(rel);
  if (it == earlier_.entries.end() || it->second.kind != EntryKind::File || it->second.key != key) return false;
  const int dir = Folder(path.folder);
  if (dir < 0) return false;
  return Keep(dir, path.name, rel, EntryKind::File, it->second.digest, key);
}

bool OutputTree::CanKeepAll(std::string_view folder, const OutputPath& last, const Digest& key) const {
  if (key == Digest{} || root_ < 0) return false;
  const std::string prefix = std::string(folder) + "/";
  const std::string lastRel = RelOf(last.folder, last.name);
  bool haveLast = false;
  FolderCursor cursor(root_, mount_);
  for (const auto& [path, entry] : earlier_.entries) {
    if (!path.starts_with(prefix) || entry.kind == EntryKind::Folder) continue;
    if (entry.kind != EntryKind::File || entry.key != key || written_.contains(path)) return false;
    haveLast = haveLast || path == lastRel;
    const auto [at, base] = Split(path);
    const int dir = cursor.Open(at);
    Identity id;
    if (dir < 0 || !IdentityAt(dir, std::string(base).c_str(), id) || !Matches(id, entry)) return false;
  }
  return haveLast;
}

Status OutputTree::KeepAll(std::string_view folder, const Digest& key) {
  const std::string prefix = std::string(folder) + "/";
  std::vector<std::string> paths;
  for (const auto& [path, entry] : earlier_.entries) {
    if (path.starts_with(prefix) && entry.kind == EntryKind::File) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  const std::string top = out_.ends_with('/') ? out_ : out_ + "/";
  for (const std::string& path : paths) {
    const auto [at, base] = Split(path);
    const int dir = Folder(std::string(at));
    if (dir < 0 || !Keep(dir, std::string(base), path, EntryKind::File, earlier_.entries.at(path).digest, key)) {
      return Fail("keep " + top + path + ": it changed during the run");
    }
  }
  return {};
}

bool OutputTree::Keep(int dir, const std::string& name, const std::string& rel, EntryKind kind, const Digest& digest,
                      const Digest& key) {
  if (written_.contains(rel)) return false;
  const auto it = earlier_.entries.find(rel);
  if (it == earlier_.entries.end() || it->second.kind != kind || it->second.digest != digest) return false;
  Identity id;
  if (!IdentityAt(dir, name.c_str(), id) || !Matches(id, it->second)) return false;
  RecordEntry entry = it->second;
  if (key != Digest{} && key != entry.key) {
    // The same bytes from other inputs: the record learns the new key, so
    // that the next run with these inputs need not make the file.
    entry.key = key;
    if (!journal_.Intend(EntryLine(rel, entry))) return false;
  }
  AddWritten(rel, entry);
  ++kept_;
  return true;
}

Result<OutputTree::Slot> OutputTree::Claim(int dir, const std::string& name, const std::string& rel,
                                           const std::string& op, const std::string& shown) {
  if (const auto it = written_.find(rel); it != written_.end()) return Fail(Clash(op, shown, rel, it->second));
  if (rel == kRecordFile || rel == kTempName) return Fail(Clash(op, shown, rel, Written{}));
  const auto it = earlier_.entries.find(rel);
  if (it == earlier_.entries.end()) return Slot::New;
  Identity id;
  if (!IdentityAt(dir, name.c_str(), id)) {
    if (errno == ENOENT) return Slot::New;
    return Fail(PathError(op, shown, errno));
  }
  if (!Matches(id, it->second)) return Fail(Foreign(op, shown));
  if (it->second.kind != EntryKind::Folder) return Slot::Replace;
  // A folder of the earlier site where this run puts a file: what the earlier
  // site had in it goes first, then the folder, once empty.
  std::vector<std::string> below;
  const std::string prefix = rel + "/";
  for (const auto& [path, entry] : earlier_.entries) {
    if (path.starts_with(prefix) && !written_.contains(path)) below.push_back(path);
  }
  below.push_back(rel);
  if (auto ok = RemoveEarlier(std::move(below)); !ok) return Fail(ok.error());
  if (IdentityAt(dir, name.c_str(), id)) return Fail(Foreign(op, shown));
  return Slot::New;
}

Error OutputTree::Clash(const std::string& op, const std::string& shown, const std::string& rel,
                        const Written& prior) const {
  const std::string text = PathError(op, shown, EEXIST).text();
  const KeptOwner kept = prior.owner ? *prior.owner : KeptOwner{};
  const Owner a{std::string(kept.file), std::string(kept.commit)};
  const Owner& b = owner_;
  if (a.file.empty() && b.file.empty()) return Error(text);
  if (!a.file.empty() && prior.entry.kind == EntryKind::Folder) {
    return Error(text + ": " + rel + " is a folder in commit " + a.commit + " (" + a.file + ") and a file in commit " +
                 b.commit + " (" + b.file + ")");
  }
  if (!a.file.empty() && !b.file.empty()) {
    if (a.file == b.file) return Error(text + ": " + a.file + " makes it twice");
    return Error(text + ": " + a.file + " and " + b.file + " both make " + rel);
  }
  return Error(text + ": the content file " + (a.file.empty() ? b.file : a.file) + " takes the name of the run's own " +
               rel);
}

void OutputTree::DropTemp() { fs_->UnlinkAt(root_, kTemp.c_str(), 0); }

void OutputTree::Undo(const std::string& rel) {
  const auto it = earlier_.entries.find(rel);
  const Status ok =
      it != earlier_.entries.end() ? journal_.Intend(EntryLine(rel, it->second)) : journal_.Append(RemovedLine(rel));
  if (!ok) journal_.Spoil();
}

Status OutputTree::Place(int dir, const std::string& name, const std::string& rel, const RecordEntry& entry, Slot slot,
                         const std::string& op, const std::string& shown) {
  if (auto ok = journal_.Intend(EntryLine(rel, entry)); !ok) {
    DropTemp();
    return ok;
  }
  int rc = fs_->RenameAt(root_, kTemp.c_str(), dir, name.c_str(), slot == Slot::New ? RENAME_NOREPLACE : 0);
  if (rc != 0 && errno == EINVAL && slot == Slot::New) {
    // A file system without RENAME_NOREPLACE: a hard link never replaces either.
    rc = fs_->LinkAt(root_, kTemp.c_str(), dir, name.c_str(), 0);
    if (rc == 0) DropTemp();
  }
  if (rc != 0) {
    const int err = errno;
    DropTemp();
    Undo(rel);
    if (err == EEXIST) return Fail(Foreign(op, shown));
    return Fail(PathError(op == "open" ? "rename" : op, shown, err));
  }
  AddWritten(rel, entry);
  ++placed_;
  return {};
}

Status OutputTree::WriteFile(const OutputPath& path, std::string_view bytes, mode_t mode, const Digest& key) {
  if (TooLong(path.text.size())) return Fail(PathError("open", path.text, ENAMETOOLONG));
  const int dir = Folder(path.folder);
  if (dir < 0) return Fail(FolderError("open", path.text, -dir, failedWhy_[path.folder]));
  if (const int err = NameError(path.name)) return Fail(PathError("open", path.text, err));
  const std::string rel = RelOf(path.folder, path.name);
  const Digest digest = DigestOf(bytes);
  if (Keep(dir, path.name, rel, EntryKind::File, digest, key)) return {};
  auto slot = Claim(dir, path.name, rel, "open", path.text);
  if (!slot) return Fail(std::move(slot.error()));
  const int fd = OpenAt(*fs_, root_, kTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return Fail(PathError("open", path.text, errno));
  if (const int err = WriteAll(*fs_, fd, bytes)) {
    fs_->Close(fd);
    DropTemp();
    return Fail(PathError("write", path.text, err));
  }
  Identity id;
  const bool stated = IdentityAt(fd, "", id);
  const int statErr = errno;
  if (fs_->Close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    DropTemp();
    return Fail(PathError("close", path.text, err));
  }
  if (!stated) {
    DropTemp();
    return Fail(PathError("stat", path.text, statErr));
  }
  RecordEntry entry = id.Entry(EntryKind::File);
  entry.digest = digest;
  entry.key = key;
  return Place(dir, path.name, rel, entry, *slot, "open", path.text);
}

Status OutputTree::Symlink(const std::string& target, const OutputPath& link) {
  const std::string op = "symlink " + target;
  if (TooLong(link.text.size())) return Fail(PathError(op, link.text, ENAMETOOLONG));
  const int dir = Folder(link.folder);
  if (dir < 0) return Fail(FolderError(op, link.text, -dir, failedWhy_[link.folder]));
  if (const int err = NameError(link.name)) return Fail(PathError(op, link.text, err));
  const std::string rel = RelOf(link.folder, link.name);
  const Digest digest = DigestOf(target);
  if (Keep(dir, link.name, rel, EntryKind::Link, digest)) return {};
  auto slot = Claim(dir, link.name, rel, op, link.text);
  if (!slot) return Fail(std::move(slot.error()));
  int rc;
  do {
    rc = fs_->SymlinkAt(target.c_str(), root_, kTemp.c_str());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail(PathError(op, link.text, errno));
  Identity id;
  if (!IdentityAt(root_, kTemp.c_str(), id)) {
    const int err = errno;
    DropTemp();
    return Fail(PathError(op, link.text, err));
  }
  RecordEntry entry = id.Entry(EntryKind::Link);
  entry.digest = digest;
  return Place(dir, link.name, rel, entry, *slot, op, link.text);
}

StagedFile OutputTree::Stage(std::string_view bytes, mode_t mode, const Digest& key) const {
  if (root_ < 0) return {};
  const int fd = OpenAt(*fs_, root_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return {};
  Identity id;
  if (WriteAll(*fs_, fd, bytes) != 0 || !IdentityAt(fd, "", id)) {
    fs_->Close(fd);
    return {};
  }
  RecordEntry entry = id.Entry(EntryKind::File);
  entry.digest = DigestOf(bytes);
  entry.key = key;
  return StagedFile(fd, entry);
}

int OutputTree::LinkStaged(int fd, int dir, const char* name) {
  // linkat never replaces an entry and does not follow a link at the new
  // name. The descriptor itself names the inode (AT_EMPTY_PATH, which newer
  // kernels allow for a file the caller opened and older ones only with a
  // privilege); else the open file's entry in /proc does, which needs no
  // privilege but costs a path walk through /proc on every call.
  if (linkByDescriptor_) {
    const int rc = fs_->LinkAt(fd, "", dir, name, AT_EMPTY_PATH);
    if (rc == 0 || (errno != EPERM && errno != ENOENT)) return rc;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int rc = fs_->LinkAt(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW);
  if (rc == 0) linkByDescriptor_ = false;
  return rc;
}

bool OutputTree::Name(StagedFile&& file, const OutputPath& path) {
  StagedFile staged = std::move(file);
  if (!staged || NameError(path.name) != 0 || TooLong(path.text.size())) return false;
  const int dir = Folder(path.folder);
  if (dir < 0) return false;
  const std::string rel = RelOf(path.folder, path.name);
  // The same bytes as the earlier run's: the staged copy goes, unnamed.
  if (Keep(dir, path.name, rel, EntryKind::File, staged.entry_.digest, staged.entry_.key)) return true;
  auto slot = Claim(dir, path.name, rel, "open", path.text);
  if (!slot || !journal_.Intend(EntryLine(rel, staged.entry_))) return false;
  int rc;
  if (*slot == Slot::New) {
    rc = LinkStaged(staged.fd_, dir, path.name.c_str());
  } else {
    rc = LinkStaged(staged.fd_, root_, kTemp.c_str());
    if (rc == 0) {
      rc = fs_->RenameAt(root_, kTemp.c_str(), dir, path.name.c_str(), 0);
      if (rc != 0) DropTemp();
    }
  }
  if (rc != 0) {
    Undo(rel);
    return false;
  }
  AddWritten(rel, staged.entry_);
  ++placed_;
  return true;
}

Status OutputTree::RemoveEarlier(std::vector<std::string> paths) {
  // Deepest first: a folder's entries sort after the folder itself.
  std::sort(paths.begin(), paths.end(), std::greater<>());
  FolderCursor cursor(root_, mount_);
  const std::string top = out_.ends_with('/') ? out_ : out_ + "/";
  for (const std::string& path : paths) {
    const auto it = earlier_.entries.find(path);
    if (it == earlier_.entries.end()) continue;
    const auto [folder, base] = Split(path);
    const std::string name(base);
    const int dir = cursor.Open(folder);
    Identity id;
    bool gone = false;
    if (dir < 0) {
      gone = -dir == ENOENT || -dir == ENOTDIR;  // a mount on the way is left alone
      if (!gone) continue;
    } else if (!IdentityAt(dir, name.c_str(), id)) {
      if (errno != ENOENT) return Fail(PathError("stat", top + path, errno));
      gone = true;
    }
    if (!gone && Matches(id, it->second)) {
      const bool folderKind = it->second.kind == EntryKind::Folder;
      if (fs_->UnlinkAt(dir, name.c_str(), folderKind ? AT_REMOVEDIR : 0) != 0) {
        if (folderKind && (errno == ENOTEMPTY || errno == EEXIST)) continue;  // holds what others put there
        if (errno != ENOENT) return Fail(PathError("remove", top + path, errno));
      }
    }
    // Removed, gone, or no longer what this program wrote: off the record.
    if (auto ok = journal_.Append(RemovedLine(path)); !ok) return ok;
    earlier_.entries.erase(it);
  }
  return {};
}

Result<std::size_t> OutputTree::CountForeign() const {
  std::size_t kept = 0;
  std::vector<std::string> folders{""};
  FolderCursor cursor(root_, mount_);
  while (!folders.empty()) {
    const std::string folder = std::move(folders.back());
    folders.pop_back();
    const int fd = cursor.Open(folder);
    if (fd < 0) continue;
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = own < 0 ? nullptr : ::fdopendir(own);
    if (d == nullptr) {
      if (own >= 0) ::close(own);
      continue;
    }
    while (const dirent* e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      if (folder.empty() && (name == kRecordFile || name == kTempName)) continue;
      std::string rel = folder.empty() ? std::string(name) : folder + "/" + std::string(name);
      const auto it = written_.find(rel);
      if (it == written_.end()) {
        ++kept;
      } else if (it->second.entry.kind == EntryKind::Folder) {
        folders.push_back(std::move(rel));
      }
    }
    ::closedir(d);
  }
  return kept;
}

Result<std::size_t> OutputTree::Finish() {
  if (root_ < 0) return 0;
  if (auto ok = journal_.Confirm(); !ok) return Fail(std::move(ok.error()));
  std::vector<std::string> stale;
  for (const auto& [path, entry] : earlier_.entries) {
    if (!written_.contains(path)) stale.push_back(path);
  }
  if (auto ok = RemoveEarlier(std::move(stale)); !ok) return Fail(std::move(ok.error()));
  return CountForeign();
}

}  // namespace quillbook::site
