#include "source/history_walk.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "source/author_line.hpp"
#include "source/git_blob.hpp"
#include "source/object_id.hpp"
#include "source/tree_object.hpp"

namespace quillbook::git {
namespace {

constexpr std::string_view kObjectNotFound = "object not found";

// The id of the blob with no bytes.
const git_oid kEmptyBlob = [] {
  git_oid id;
  git_oid_fromstr(&id, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
  return id;
}();

/// A tree object read and decoded.
struct LoadedTree {
  std::optional<RawObject> raw;    ///< owns the bytes the entries point into
  std::vector<TreeEntry> entries;  ///< in stored order
};

// Orders folder names as Git sorts them in a tree: as if each ended in "/".
int CompareFolderNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (const int c = std::memcmp(a.data(), b.data(), n); c != 0) return c;
  if (a.size() == b.size()) return 0;
  if (a.size() < b.size()) return static_cast<unsigned char>(b[n]) < '/' ? 1 : -1;
  return static_cast<unsigned char>(a[n]) < '/' ? -1 : 1;
}

/// The folder entries of the tree at the same path in the previously visited
/// commit, searched with a cursor as the current tree's entries come in order.
class PreviousFolders {
 public:
  PreviousFolders() = default;
  explicit PreviousFolders(LoadedTree tree) : tree_(std::move(tree)) {
    for (const TreeEntry& e : tree_.entries) {
      if (e.kind() != EntryKind::Folder) continue;
      // Names must be strictly ordered, which also makes them unique; a tree
      // that is not gives no match at all.
      if (!folders_.empty() && CompareFolderNames(folders_.back()->name, e.name) >= 0) {
        folders_.clear();
        return;
      }
      folders_.push_back(&e);
    }
  }

  /// The id of the previous folder called `name`; each is found at most once.
  const git_oid* Find(std::string_view name) {
    while (cursor_ < folders_.size() && CompareFolderNames(folders_[cursor_]->name, name) < 0) ++cursor_;
    if (cursor_ < folders_.size() && folders_[cursor_]->name == name) return &folders_[cursor_++]->id;
    return nullptr;
  }

 private:
  LoadedTree tree_;
  std::vector<const TreeEntry*> folders_;  ///< point into tree_.entries
  std::size_t cursor_ = 0;                 ///< folders before it can no longer match
};

/// One folder being walked.
struct Frame {
  LoadedTree tree;
  PreviousFolders previous;  ///< empty when nothing can be skipped below
  std::string prefix;        ///< path of the folder followed by "/"; empty for the root
  std::size_t next = 0;      ///< index of the next entry
  int depth = 0;             ///< 0 for the root tree
};

class Collector {
 public:
  explicit Collector(std::shared_ptr<const ObjectStore> objects) : objects_(std::move(objects)) {}

  // Records the versions of `commit`; `previousRoot` is the root tree of the
  // commit visited just before it, if any.
  Status Visit(const Commit& commit, const git_oid* previousRoot) {
    if (previousRoot && SameOid(*previousRoot, commit.tree)) return {};
    commit_ = &commit;
    proto_.reset();
    return Walk(commit.tree, previousRoot, [this](const std::string& path, const git_oid& id) {
      return Record(path, id);
    });
  }

  // Marks every record whose path is not a file of `head`'s tree as deleted,
  // and hands out the records sorted by Name.
  Result<std::vector<File>> Finish(const Commit& head) {
    std::vector<bool> present(files_.size(), false);
    auto s = Walk(head.tree, nullptr, [&](const std::string& path, const git_oid&) -> Status {
      if (const auto it = index_.find(path); it != index_.end()) present[it->second] = true;
      return {};
    });
    if (!s) return std::unexpected(s.error());
    for (std::size_t i = 0; i < files_.size(); ++i) files_[i].Deleted = !present[i];
    std::sort(files_.begin(), files_.end(), [](const File& a, const File& b) { return a.Name < b.Name; });
    return std::move(files_);
  }

 private:
  Result<LoadedTree> Load(const git_oid& id) const {
    auto raw = objects_->Read(id);
    if (!raw || raw->type() != GIT_OBJECT_TREE) return Fail(std::string(kObjectNotFound));
    LoadedTree tree;
    if (!ParseTree(raw->data(), tree.entries)) return Fail(std::string(kObjectNotFound));
    tree.raw = std::move(*raw);
    return tree;
  }

  PreviousFolders Previous(const git_oid* id) const {
    if (!id) return {};
    auto tree = Load(*id);
    if (!tree) return {};
    return PreviousFolders(std::move(*tree));
  }

  // Walks the tree `root` depth-first in stored order and calls onFile(path, id)
  // for every file; with `previousRoot`, passes over sub-trees equal to the
  // ones at the same paths below it.
  template <class OnFile>
  Status Walk(const git_oid& root, const git_oid* previousRoot, OnFile&& onFile) {
    auto tree = Load(root);
    if (!tree) return std::unexpected(tree.error());
    std::vector<Frame> stack;
    stack.push_back(Frame{std::move(*tree), Previous(previousRoot), {}, 0, 0});
    std::string path;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next == frame.tree.entries.size()) {
        stack.pop_back();
        continue;
      }
      const TreeEntry& entry = frame.tree.entries[frame.next++];
      if (!UsableName(entry.name)) continue;
      switch (entry.kind()) {
        case EntryKind::Submodule:
          break;
        case EntryKind::Folder: {
          const git_oid* before = frame.previous.Find(entry.name);
          if (before && SameOid(*before, entry.id)) break;
          if (frame.depth + 1 > kMaxTreeDepth) return Fail("maximum tree depth exceeded");
          auto sub = Load(entry.id);
          if (!sub) return std::unexpected(sub.error());
          Frame child{std::move(*sub), Previous(before), frame.prefix, 0, frame.depth + 1};
          child.prefix.append(entry.name).push_back('/');
          stack.push_back(std::move(child));  // `frame` and `entry` are invalid from here
          break;
        }
        case EntryKind::File:
          path.assign(frame.prefix).append(entry.name);
          if (auto s = onFile(path, entry.id); !s) return s;
          break;
      }
    }
    return {};
  }

  // Gives `path` a version of the commit being visited when `id` differs from
  // its last recorded blob.
  Status Record(const std::string& path, const git_oid& id) {
    const auto it = index_.find(path);
    if (it == index_.end()) {
      if (SameOid(id, kEmptyBlob)) return CheckEmptyBlob();
    } else if (SameOid(id, last_[it->second])) {
      return {};
    }
    if (!objects_->Exists(id)) return Fail(std::string(kObjectNotFound));
    std::size_t i;
    if (it == index_.end()) {
      i = files_.size();
      index_.emplace(path, i);
      files_.push_back(File{path, false, {}});
      last_.push_back(id);
    } else {
      i = it->second;
      last_[i] = id;
    }
    Version version = Proto();
    version.blob = std::make_shared<GitBlob>(id, objects_);
    files_[i].Versions.push_back(std::move(version));
    return {};
  }

  // An empty file of a path without versions gives no version, but its blob
  // must still be readable.
  Status CheckEmptyBlob() {
    if (!emptyBlobPresent_) emptyBlobPresent_ = objects_->Exists(kEmptyBlob);
    if (!*emptyBlobPresent_) return Fail(std::string(kObjectNotFound));
    return {};
  }

  // The fields the versions of the current commit share, built once per commit.
  const Version& Proto() {
    if (!proto_) {
      AuthorLine author = ParseAuthorLine(commit_->author);
      proto_.emplace();
      proto_->Author.Name = std::move(author.name);
      proto_->Message = commit_->message;
      proto_->Date = std::move(author.date);
      proto_->Hash = OidText(commit_->id);
    }
    return *proto_;
  }

  std::shared_ptr<const ObjectStore> objects_;
  std::vector<File> files_;                             ///< the records, in order of creation
  std::vector<git_oid> last_;                           ///< per record: the blob of its last version
  std::unordered_map<std::string, std::size_t> index_;  ///< path -> index into files_
  std::optional<bool> emptyBlobPresent_;                ///< unset until an empty file is met
  const Commit* commit_ = nullptr;                      ///< the commit being visited
  std::optional<Version> proto_;                        ///< its shared fields, once needed
};

}  // namespace

Result<std::vector<File>> CollectVersions(const std::shared_ptr<const ObjectStore>& objects,
                                          const std::vector<Commit>& commits) {
  Collector collector(objects);
  const git_oid* previousRoot = nullptr;
  for (const Commit& commit : commits) {
    if (auto s = collector.Visit(commit, previousRoot); !s) return std::unexpected(s.error());
    previousRoot = &commit.tree;
  }
  if (commits.empty()) return std::vector<File>();
  return collector.Finish(commits.back());
}

}  // namespace quillbook::git
