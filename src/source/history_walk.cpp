#include "source/history_walk.hpp"

#include <git2/object.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "source/git_name.hpp"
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
  git_oid id{};                    ///< the tree's id
  std::optional<RawObject> raw;    ///< owns the bytes the entries point into
  std::vector<TreeEntry> entries;  ///< in stored order
  bool ordered = false;            ///< keys strictly ascending in Git's order (so also unique)
};
using TreePtr = std::shared_ptr<const LoadedTree>;

/// The entries of the tree at the same path in the first parent of the commit,
/// searched with a cursor as the current tree's entries come in stored order.
class PreviousEntries {
 public:
  PreviousEntries() = default;
  /// A tree whose keys are not strictly ordered (and so perhaps not unique)
  /// gives no match at all. The first `start` entries are taken as matched,
  /// and so are those from `end` on (the end both trees share).
  PreviousEntries(TreePtr tree, std::size_t start, std::size_t end)
      : tree_(tree && tree->ordered ? std::move(tree) : nullptr), cursor_(start), end_(tree_ ? end : 0) {}

  /// The previous entry with the same name and the same kind as `e`; each is
  /// found at most once, so a repeated name in the current tree never matches.
  /// The previous entries passed over on the way (and one of the same name but
  /// another kind) have no match in the current tree: each goes to `gone`.
  template <class OnGone>
  const TreeEntry* Find(const TreeEntry& e, OnGone&& gone) {
    if (!tree_) return nullptr;
    const auto& entries = tree_->entries;
    // Most entries of a changed tree stand where they stood before.
    if (cursor_ < end_ && entries[cursor_].name == e.name) {
      const TreeEntry& p = entries[cursor_++];
      if (p.kind() == e.kind()) return &p;
      gone(p);
      return nullptr;
    }
    while (cursor_ < end_ && CompareKeys(entries[cursor_], e) < 0) gone(entries[cursor_++]);
    if (cursor_ == end_) return nullptr;
    const TreeEntry& p = entries[cursor_];
    if (p.name != e.name || p.kind() != e.kind()) return nullptr;
    ++cursor_;
    return &p;
  }

  /// Hands every previous entry not matched yet to `gone`.
  template <class OnGone>
  void Rest(OnGone&& gone) {
    if (!tree_) return;
    while (cursor_ < end_) gone(tree_->entries[cursor_++]);
  }

 private:
  TreePtr tree_;            ///< null: nothing to compare with
  std::size_t cursor_ = 0;  ///< entries before it can no longer match
  std::size_t end_ = 0;     ///< entries from here on equal the current tree's last ones
};

/// A 64-bit FNV-1a hash of a folder's path, extended name by name.
using PathKey = std::uint64_t;
constexpr PathKey kRootKey = 14695981039346656037ull;

PathKey ExtendKey(PathKey key, std::string_view name) {
  for (const char c : name) key = (key ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return (key ^ '/') * 1099511628211ull;
}

/// One folder being walked.
struct Frame {
  TreePtr tree;
  PreviousEntries previous;    ///< empty when nothing can be skipped below
  std::size_t prefixSize = 0;  ///< length of the folder's path and "/" (0 for the root) in the walk's path
  PathKey key = kRootKey;      ///< hash of that path
  std::size_t next = 0;        ///< index of the next entry
  std::size_t end = 0;         ///< entries from here on equal the previous tree's last ones
  int depth = 0;               ///< 0 for the root tree
};

class Collector {
 public:
  Collector(std::shared_ptr<const ObjectStore> objects, const WarningSink& warn)
      : objects_(std::move(objects)), warn_(warn) {}

  // Records the versions of `commit`; `parentRoot` is the root tree of its
  // first parent, if it has one. A path whose blob differs from the one at the
  // same path in that tree gets a version; a path absent from it compares with
  // its last recorded blob.
  Status Visit(const Commit& commit, const git_oid* parentRoot) {
    if (parentRoot && SameOid(*parentRoot, commit.tree)) return {};
    commit_ = &commit;
    proto_.reset();
    return Walk(
        commit.tree, parentRoot,
        [this](const std::string& path, const git_oid& id, bool inParent) { return Record(path, id, inParent); },
        [this](std::string_view folder, const TreeEntry& gone) { Gone(folder, gone); });
  }

  // Marks every record whose path is not a file of `head`'s tree as deleted,
  // and hands out the records sorted by Name.
  Result<std::vector<File>> Finish(const Commit& head) {
    commit_ = &head;
    std::vector<bool> present(files_.size(), false);
    auto s = Walk(
        head.tree, nullptr,
        [&](const std::string& path, const git_oid&, bool) -> Status {
          if (const auto it = index_.find(path); it != index_.end()) present[it->second] = true;
          return {};
        },
        [](std::string_view, const TreeEntry&) {});
    if (!s) return Fail(s.error());
    for (std::size_t i = 0; i < files_.size(); ++i) {
      files_[i].Deleted = !present[i];
      if (files_[i].Deleted && goneIn_[i]) files_[i].DeletedAt = ParseAuthorLine(goneIn_[i]->author).date;
    }
    std::sort(files_.begin(), files_.end(), [](const File& a, const File& b) { return a.Name < b.Name; });
    return std::move(files_);
  }

 private:
  /// A tree as loaded, and how it relates to the tree it was decoded against.
  struct Loaded {
    TreePtr tree;
    Likeness likeness;  ///< all entries decoded afresh unless decoded against another tree
  };

  // Reads and decodes tree `id`; with `like`, a similar tree, against it.
  Result<Loaded> Load(const git_oid& id, const LoadedTree* like) const {
    auto raw = objects_->Read(id);
    if (!raw) return Fail(std::string(kObjectNotFound));
    if (raw->type() != GIT_OBJECT_TREE) {
      return Fail("object " + OidText(id) + " is a " + git_object_type2string(raw->type()) +
                  " where a tree was expected");
    }
    auto tree = std::make_shared<LoadedTree>();
    tree->id = id;
    Loaded loaded;
    auto& e = tree->entries;
    if (like) {
      if (!ParseTreeLike(raw->data(), like->raw->data(), like->entries, e, loaded.likeness)) {
        return Fail(std::string(kObjectNotFound));
      }
      // Pairs within the shared start or end are ordered when the other tree's are.
      const std::size_t from = like->ordered ? std::max<std::size_t>(loaded.likeness.head, 1) - 1 : 0;
      const std::size_t to = like->ordered ? std::min(e.size(), loaded.likeness.tail + 1) : e.size();
      tree->ordered = KeysAscending(e, from, to);
    } else {
      if (!ParseTree(raw->data(), e)) return Fail(std::string(kObjectNotFound));
      loaded.likeness = {0, e.size()};
      tree->ordered = KeysAscending(e, 0, e.size());
    }
    tree->raw = std::move(*raw);
    loaded.tree = std::move(tree);
    return loaded;
  }

  // The tree `id` at the folder with path hash `key`, reusing the one last
  // loaded there and decoding against `like` (the tree at that path in the
  // first parent), if any. A tree is found by its id, so sharing
  // a slot with another path (a hash collision) only costs a read.
  Result<Loaded> LoadAt(PathKey key, const git_oid& id, const TreePtr& like) {
    TreePtr& slot = latest_[key];
    if (slot && SameOid(slot->id, id)) return Loaded{slot, {0, slot->entries.size()}};
    auto loaded = Load(id, like.get());
    if (!loaded) return loaded;
    slot = loaded->tree;
    return loaded;
  }

  // The tree `id` (null: none) that stood at the folder with path hash `key`
  // in the first parent; null when it cannot be read.
  TreePtr PreviousAt(PathKey key, const git_oid* id) {
    if (!id) return nullptr;
    if (const auto it = latest_.find(key); it != latest_.end() && SameOid(it->second->id, *id)) return it->second;
    auto loaded = Load(*id, nullptr);
    return loaded ? loaded->tree : nullptr;
  }

  // A frame for `loaded`, compared with `previous` (the tree at the same path
  // in the first parent, or null) when both trees are ordered; the entries
  // they share at start and end are identical and are passed over.
  static Frame MakeFrame(Loaded loaded, const TreePtr& previous, std::size_t prefixSize, PathKey key, int depth) {
    // Trees Git would not write (names repeated or out of order) are matched
    // with nothing: every path below them counts as absent from the parent.
    const bool decodedAlike = previous && loaded.tree->ordered && previous->ordered;
    const std::size_t head = decodedAlike ? loaded.likeness.head : 0;
    const std::size_t end = decodedAlike ? loaded.likeness.tail : loaded.tree->entries.size();
    // The previous tree's entries from `previousEnd` on equal the current one's from `end` on.
    const std::size_t shared = loaded.tree->entries.size() - end;
    const std::size_t previousEnd =
        decodedAlike && previous->entries.size() >= shared ? previous->entries.size() - shared : 0;
    PreviousEntries entries(decodedAlike ? previous : nullptr, head, std::max(head, previousEnd));
    return Frame{std::move(loaded.tree), std::move(entries), prefixSize, key, head, end, depth};
  }

  // Walks the tree `root` depth-first in stored order and calls onFile(path,
  // id, inPrevious) for every file; with `previousRoot`, passes over entries
  // equal to the ones at the same paths below it, and inPrevious says whether
  // a file stands at the same path there (with another blob). Every entry of
  // the previous tree that has no counterpart goes to onGone(folder, entry),
  // `folder` being the path of its folder and "/" (empty at the top).
  template <class OnFile, class OnGone>
  Status Walk(const git_oid& root, const git_oid* previousRoot, OnFile&& onFile, OnGone&& onGone) {
    TreePtr previous = PreviousAt(kRootKey, previousRoot);
    auto tree = LoadAt(kRootKey, root, previous);
    if (!tree) return Fail(Missing(tree.error(), root, "/"));
    std::vector<Frame> stack;
    stack.push_back(MakeFrame(std::move(*tree), previous, 0, kRootKey, 0));
    // The path of the entry at hand; each frame's folder path is its first
    // prefixSize bytes, so that deep trees cost no copies of their paths.
    std::string path;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const auto gone = [&](const TreeEntry& e) { onGone(std::string_view(path).substr(0, frame.prefixSize), e); };
      if (frame.next == frame.end) {
        frame.previous.Rest(gone);
        stack.pop_back();
        continue;
      }
      const TreeEntry& entry = frame.tree->entries[frame.next++];
      if (!UsableName(entry.name)) continue;
      const TreeEntry* before = frame.previous.Find(entry, gone);
      if (before && SameOid(before->id, entry.id)) continue;  // nothing below it changed
      path.resize(frame.prefixSize);
      path.append(entry.name);
      if (IsGitName(entry.name)) {
        if (warn_ && warnedGit_.insert(path).second) warn_(Note{std::string(kSkipGitEntry), {{"file", path}}});
        continue;
      }
      switch (entry.kind()) {
        case EntryKind::Submodule: break;
        case EntryKind::Folder: {
          if (frame.depth + 1 > kMaxTreeDepth) return Fail("maximum tree depth exceeded");
          path.push_back('/');
          const PathKey key = ExtendKey(frame.key, entry.name);
          TreePtr below = PreviousAt(key, before ? &before->id : nullptr);
          auto sub = LoadAt(key, entry.id, below);
          if (!sub) return Fail(Missing(sub.error(), entry.id, path));
          const int depth = frame.depth + 1;
          stack.push_back(MakeFrame(std::move(*sub), below, path.size(), key, depth));
          break;  // `frame` and `entry` are invalid from here
        }
        case EntryKind::File:
          if (auto s = onFile(path, entry.id, before != nullptr); !s) return s;
          break;
      }
    }
    return {};
  }

  // Gives `path` a version of the commit being visited: when the first parent
  // holds the path with another blob (`changed`), or else when `id` differs
  // from the last recorded blob. A path without versions gets none for the
  // empty blob.
  Status Record(const std::string& path, const git_oid& id, bool changed) {
    const auto it = index_.find(path);
    // A path that comes back (or changes) is no longer gone.
    if (it != index_.end()) goneIn_[it->second] = nullptr;
    if (it == index_.end()) {
      if (SameOid(id, kEmptyBlob)) return CheckEmptyBlob(path);
    } else if (!changed && SameOid(id, last_[it->second])) {
      return {};
    }
    if (!objects_->Exists(id)) return Fail(MissingObject(*objects_, id, path, commit_->id));
    std::size_t i;
    if (it == index_.end()) {
      i = files_.size();
      index_.emplace(path, i);
      files_.push_back(File{path, false, {}, std::nullopt});
      last_.push_back(id);
      goneIn_.push_back(nullptr);
      paths_.push_back(std::make_shared<const std::string>(path));
    } else {
      i = it->second;
      last_[i] = id;
    }
    Version version = Proto();
    version.blob = std::make_shared<GitBlob>(id, objects_, paths_[i], commit_->id);
    files_[i].Versions.push_back(std::move(version));
    return {};
  }

  // Notes that the commit being visited removed `gone` (an entry of its first
  // parent's tree in the folder with path `folder`): a file, or every file of
  // a folder. A folder that cannot be read is passed over: this only dates
  // the removal, and the walks of the commits that hold it read it anyway.
  void Gone(std::string_view folder, const TreeEntry& gone) {
    if (!UsableName(gone.name) || gone.kind() == EntryKind::Submodule) return;
    struct Pending {
      std::string path;  ///< with its final "/" for a folder
      git_oid id;
      bool folder;
      int depth;
    };
    std::vector<Pending> stack;
    stack.push_back({std::string(folder).append(gone.name), gone.id, gone.kind() == EntryKind::Folder, 0});
    while (!stack.empty()) {
      Pending p = std::move(stack.back());
      stack.pop_back();
      if (!p.folder) {
        if (const auto it = index_.find(p.path); it != index_.end()) goneIn_[it->second] = commit_;
        continue;
      }
      if (p.depth >= kMaxTreeDepth) continue;
      const auto tree = Load(p.id, nullptr);
      if (!tree) continue;
      for (const TreeEntry& e : tree->tree->entries) {
        if (!UsableName(e.name) || e.kind() == EntryKind::Submodule) continue;
        std::string path = p.path + "/";
        path.append(e.name);
        stack.push_back({std::move(path), e.id, e.kind() == EntryKind::Folder, p.depth + 1});
      }
    }
  }

  // An empty file of a path without versions gives no version, but its blob
  // must still be readable.
  Status CheckEmptyBlob(const std::string& path) {
    if (!emptyBlobPresent_) emptyBlobPresent_ = objects_->Exists(kEmptyBlob);
    if (!*emptyBlobPresent_) return Fail(MissingObject(*objects_, kEmptyBlob, path, commit_->id));
    return {};
  }

  // A tree that could not be loaded: when it is absent, the error names it,
  // the folder (`path`) and the commit being visited; a damaged tree keeps
  // its own error.
  Error Missing(const Error& error, const git_oid& id, std::string_view path) const {
    if (commit_ && !objects_->Exists(id)) return MissingObject(*objects_, id, path, commit_->id);
    return error;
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
  std::vector<File> files_;    ///< the records, in order of creation
  std::vector<git_oid> last_;  ///< per record: the blob of its last version
  /// Per record: the commit that removed it, unless a later one added or
  /// changed it again; null when none did.
  std::vector<const Commit*> goneIn_;
  std::vector<std::shared_ptr<const std::string>> paths_;  ///< per record: its path, shared by its blobs
  std::unordered_map<std::string, std::size_t> index_;     ///< path -> index into files_
  std::optional<bool> emptyBlobPresent_;                   ///< unset until an empty file is met
  const Commit* commit_ = nullptr;                         ///< the commit being visited
  std::optional<Version> proto_;                           ///< its shared fields, once needed
  std::unordered_map<PathKey, TreePtr> latest_;            ///< folder path hash -> the tree last loaded there
  const WarningSink& warn_;                                ///< receives the warnings
  std::unordered_set<std::string> warnedGit_;              ///< ".git" paths warned about, once each
};

}  // namespace

Result<std::vector<File>> CollectVersions(const std::shared_ptr<const ObjectStore>& objects,
                                          const std::vector<Commit>& commits, const WarningSink& warn) {
  // Each commit's root tree by commit id, for the first parents.
  std::unordered_map<git_oid, const git_oid*, OidHash, OidEqual> trees;
  trees.reserve(commits.size());
  for (const Commit& commit : commits) trees.emplace(commit.id, &commit.tree);
  Collector collector(objects, warn);
  for (const Commit& commit : commits) {
    const git_oid* parentRoot = nullptr;
    if (!commit.parents.empty()) {
      if (const auto it = trees.find(commit.parents.front()); it != trees.end()) parentRoot = it->second;
    }
    if (auto s = collector.Visit(commit, parentRoot); !s) return Fail(s.error());
  }
  if (commits.empty()) return std::vector<File>();
  return collector.Finish(commits.back());
}

}  // namespace quillbook::git
