#include "literal_reader.hpp"

#include <git2.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "source/author_line.hpp"
#include "source/history_walk.hpp"
#include "source/references.hpp"
#include "source/repository.hpp"

namespace quillbook::testing {
namespace {

std::string LastError() {
  const git_error* e = git_error_last();
  return e && e->message ? e->message : "unknown error";
}

std::string Hex(const git_oid& id) {
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, &id);
  return buf;
}

struct OidLess {
  bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_cmp(&a, &b) < 0; }
};

/// One tree entry, copied out of whichever parser read the tree.
struct Entry {
  std::string name;
  git_object_t type;
  git_oid id;
};

/// libgit2's repository object over the data folder's object store alone.
class Repo {
 public:
  // The wrapped repository goes before the object store it reads from, and the library shutdown,
  // which pairs with the init in Open, comes after both.
  ~Repo() {
    if (repo_) git_repository_free(repo_);
    if (odb_) git_odb_free(odb_);
    git_libgit2_shutdown();
  }
  Status Open(const std::string& dataDir) {
    git_libgit2_init();
    if (git_odb_open(&odb_, (dataDir + "/objects").c_str()) < 0) return Fail(LastError());
    if (git_repository_wrap_odb(&repo_, odb_) < 0) return Fail(LastError());
    return {};
  }
  git_repository* get() const { return repo_; }
  git_odb* odb() const { return odb_; }

 private:
  git_odb* odb_ = nullptr;
  git_repository* repo_ = nullptr;
};

// The entries of a tree in stored order; the raw bytes are decoded here when
// libgit2's parser refuses the tree (it rejects empty names).
Result<std::vector<Entry>> TreeEntries(const Repo& repo, const git_oid& id) {
  std::vector<Entry> out;
  git_tree* tree = nullptr;
  const int rc = git_tree_lookup(&tree, repo.get(), &id);
  if (rc == 0) {
    for (std::size_t i = 0; i < git_tree_entrycount(tree); ++i) {
      const git_tree_entry* e = git_tree_entry_byindex(tree, i);
      // Name and id point into the tree, so they are copied before the tree is freed.
      out.push_back({git_tree_entry_name(e), git_tree_entry_type(e), *git_tree_entry_id(e)});
    }
    git_tree_free(tree);
    return out;
  }
  // A missing object ends here; other lookup failures fall through to decoding the raw bytes.
  if (rc == GIT_ENOTFOUND) return Fail("object not found");
  git_odb_object* raw = nullptr;
  if (git_odb_read(&raw, repo.odb(), &id) < 0) return Fail("object not found");
  const std::string data(static_cast<const char*>(git_odb_object_data(raw)), git_odb_object_size(raw));
  git_odb_object_free(raw);
  std::size_t i = 0;
  // Each raw entry is an octal mode, a space, the name, a NUL and a 20-byte id. For "100644 a" the
  // space is at 6 and the NUL at 8, so the id fills bytes 9 to 28 and the next entry starts at 29.
  while (i < data.size()) {
    const auto space = data.find(' ', i);
    if (space == std::string::npos) return Fail("object not found");
    unsigned mode = 0;
    for (std::size_t k = i; k < space; ++k) mode = mode * 8 + static_cast<unsigned>(data[k] - '0');
    const auto nul = data.find('\0', space);
    if (nul == std::string::npos || nul + 21 > data.size()) return Fail("object not found");
    Entry e;
    e.name = data.substr(space + 1, nul - space - 1);
    // The mask keeps the file-type bits: 160000 is a submodule commit, 40000 a directory, and the
    // rest, such as 100644 or a symlink's 120000, count as blobs.
    e.type = (mode & 0170000) == 0160000   ? GIT_OBJECT_COMMIT
             : (mode & 0170000) == 0040000 ? GIT_OBJECT_TREE
                                           : GIT_OBJECT_BLOB;
    git_oid_fromraw(&e.id, reinterpret_cast<const unsigned char*>(data.data() + nul + 1));
    out.push_back(std::move(e));
    i = nul + 21;
  }
  return out;
}

Result<std::string> BlobText(const Repo& repo, const git_oid& id) {
  git_blob* blob = nullptr;
  const int rc = git_blob_lookup(&blob, repo.get(), &id);
  if (rc == GIT_ENOTFOUND) return Fail("object not found");
  if (rc < 0) return Fail(LastError());
  std::string text(static_cast<const char*>(git_blob_rawcontent(blob)), git_blob_rawsize(blob));
  git_blob_free(blob);
  return text;
}

// The value of the first "author" header of a raw header block.
std::string AuthorValue(std::string_view header) {
  while (!header.empty()) {
    const auto nl = header.find('\n');
    const std::string_view line = header.substr(0, nl);
    if (line.starts_with("author ")) return std::string(line.substr(7));
    if (nl == std::string_view::npos) break;
    header.remove_prefix(nl + 1);
  }
  return {};
}

/// A file of a commit's tree: its path and blob, and whether every folder on
/// the way to it is strictly sorted in Git's order (so each path is there once).
struct WalkedFile {
  std::string path;
  git_oid id;
  bool sorted;
};

// Git's order of tree entries: by name, a folder's taken as ending in "/".
bool Ascending(const std::vector<Entry>& entries) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::string a = entries[i - 1].name + (entries[i - 1].type == GIT_OBJECT_TREE ? "/" : "");
    const std::string b = entries[i].name + (entries[i].type == GIT_OBJECT_TREE ? "/" : "");
    if (!(a < b)) return false;
  }
  return true;
}

// True for the names the tree walk skips: empty, dot, dot-dot, or containing a slash.
bool Passable(const std::string& n) { return n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos; }

}  // namespace

Result<std::vector<File>> ListFilesLiterally(std::string_view path) {
  auto prefixed = [](const std::string& cause) { return Fail(Error::Wrap(ErrCantReadGitRepro, cause)); };
  auto opened = git::OpenRepository(path);
  if (!opened) return prefixed(opened.error().text());
  auto head = git::ResolveHead(opened->dataDir);
  if (!head) return prefixed(head.error().text());
  Repo repo;
  if (auto s = repo.Open(opened->dataDir); !s) return prefixed(s.error().text());

  // The commits a shallow clone holds without their parents.
  std::set<git_oid, OidLess> shallow;
  if (std::ifstream in(opened->commonDir + "/shallow"); in) {
    for (std::string line; std::getline(in, line);) {
      git_oid id;
      if (git_oid_fromstrn(&id, line.c_str(), line.size()) == 0 && line.size() == GIT_OID_HEXSZ) shallow.insert(id);
    }
  }

  // Listing: depth-first pre-order with a stack of pending parent lists.
  std::vector<git_commit*> listed;
  auto freeAll = [&] {
    for (git_commit* c : listed) git_commit_free(c);
  };
  std::set<git_oid, OidLess> seen;
  std::vector<std::pair<std::vector<git_oid>, std::size_t>> stack;
  auto list = [&](const git_oid& id) -> Status {
    git_commit* c = nullptr;
    const int rc = git_commit_lookup(&c, repo.get(), &id);
    if (rc == GIT_ENOTFOUND) return Fail("object not found");
    if (rc < 0) return Fail(LastError());
    listed.push_back(c);
    seen.insert(id);
    const unsigned n = shallow.contains(id) ? 0 : git_commit_parentcount(c);
    if (n > 0) {
      std::vector<git_oid> pending;
      for (unsigned i = 0; i < n; ++i) {
        const git_oid p = *git_commit_parent_id(c, i);
        if (!seen.contains(p)) pending.push_back(p);
      }
      stack.emplace_back(std::move(pending), 0);
    }
    return {};
  };
  if (auto s = list(*head); !s) {
    freeAll();
    return prefixed(s.error().text());
  }
  while (!stack.empty()) {
    auto& [parents, next] = stack.back();
    if (next == parents.size()) {
      stack.pop_back();
      continue;
    }
    const git_oid p = parents[next++];
    if (seen.contains(p)) continue;
    if (auto s = list(p); !s) {
      freeAll();
      return prefixed(s.error().text());
    }
  }
  std::reverse(listed.begin(), listed.end());

  // The files of each commit's tree in walking order, by commit id: each tree
  // is walked once, whether its commit is visited first or a child needs it.
  std::map<git_oid, std::vector<WalkedFile>, OidLess> walked;
  auto filesOf = [&](const git_oid& treeId) -> Result<std::vector<WalkedFile>> {
    struct Frame {
      std::vector<Entry> entries;
      std::string prefix;
      std::size_t next;
      int depth;
      bool sorted;
    };
    auto root = TreeEntries(repo, treeId);
    if (!root) return Fail(root.error());
    std::vector<WalkedFile> files;
    std::vector<Frame> frames;
    const bool rootSorted = Ascending(*root);
    frames.push_back({std::move(*root), "", 0, 0, rootSorted});
    while (!frames.empty()) {
      Frame& f = frames.back();
      if (f.next == f.entries.size()) {
        frames.pop_back();
        continue;
      }
      const Entry e = f.entries[f.next++];
      if (Passable(e.name) || e.type == GIT_OBJECT_COMMIT) continue;
      if (e.type == GIT_OBJECT_TREE) {
        if (f.depth + 1 > git::kMaxTreeDepth) return Fail("maximum tree depth exceeded");
        auto sub = TreeEntries(repo, e.id);
        if (!sub) return Fail(sub.error());
        std::string prefix = f.prefix + e.name + "/";
        const int depth = f.depth + 1;
        const bool sorted = f.sorted && Ascending(*sub);
        frames.push_back({std::move(*sub), std::move(prefix), 0, depth, sorted});
        continue;
      }
      files.push_back({f.prefix + e.name, e.id, f.sorted});
    }
    return files;
  };
  auto walk = [&](const git_oid& commitId, const git_oid& treeId) -> Result<const std::vector<WalkedFile>*> {
    if (auto it = walked.find(commitId); it != walked.end()) return &it->second;
    auto files = filesOf(treeId);
    if (!files) return Fail(files.error());
    return &walked.emplace(commitId, std::move(*files)).first->second;
  };
  std::map<git_oid, const git_commit*, OidLess> byId;
  for (git_commit* commit : listed) byId.emplace(*git_commit_id(commit), commit);

  std::map<std::string, std::string> lastContent;
  std::map<std::string, File> fileList;
  std::set<std::string> currentFileList;
  // Per path with versions: the date of the last commit whose first parent
  // held it as a file (under sorted folders) and which does not, unless a
  // later commit added or changed it again.
  std::map<std::string, Timestamp> goneAt;
  for (git_commit* commit : listed) {
    currentFileList.clear();
    auto files = walk(*git_commit_id(commit), *git_commit_tree_id(commit));
    if (!files) {
      freeAll();
      return Fail(files.error());
    }
    // The content of every file of the first parent, by path; a path below a
    // folder that is not sorted (names repeated or out of order) counts as absent.
    std::map<std::string, std::string> parentContent;
    const bool hasParent = git_commit_parentcount(commit) > 0 && !shallow.contains(*git_commit_id(commit));
    if (hasParent) {
      const git_commit* parent = byId.at(*git_commit_parent_id(commit, 0));
      auto parentFiles = walk(*git_commit_id(parent), *git_commit_tree_id(parent));
      if (!parentFiles) {
        freeAll();
        return Fail(parentFiles.error());
      }
      for (const auto& [filePath, id, sorted] : **parentFiles) {
        if (!sorted) continue;
        auto text = BlobText(repo, id);
        if (text) parentContent.insert_or_assign(filePath, std::move(*text));
      }
    }
    for (const auto& [filePath, id, sorted] : **files) {
      currentFileList.insert(filePath);
      auto text = BlobText(repo, id);
      if (!text) {
        freeAll();
        return Fail(text.error());
      }
      static const std::string kEmpty;
      const auto inParent = sorted ? parentContent.find(filePath) : parentContent.end();
      // A path that comes back (or changes) is no longer gone.
      if (inParent == parentContent.end() || *text != inParent->second) goneAt.erase(filePath);
      if (inParent != parentContent.end()) {
        if (*text == inParent->second) continue;
      } else {
        auto last = lastContent.find(filePath);
        const std::string& before = last == lastContent.end() ? kEmpty : last->second;
        if (*text == before) continue;
      }
      // A path without versions gets none for empty content.
      if (text->empty() && !fileList.contains(filePath)) continue;
      auto bytes = BlobText(repo, id);
      if (!bytes) {
        freeAll();
        return Fail(bytes.error());
      }
      lastContent[filePath] = *text;
      const AuthorLine author = ParseAuthorLine(AuthorValue(git_commit_raw_header(commit)));
      Version v;
      v.Author.Name = author.name;
      v.Message = git_commit_message_raw(commit);
      v.Date = author.date;
      v.Hash = Hex(*git_commit_id(commit));
      v.blob = std::make_shared<MemoryBlob>(std::move(*bytes));
      auto [it, fresh] = fileList.try_emplace(filePath);
      if (fresh) it->second.Name = filePath;
      it->second.Versions.push_back(std::move(v));
    }
    for (const auto& [filePath, text] : parentContent) {
      if (!currentFileList.contains(filePath) && fileList.contains(filePath)) {
        goneAt.insert_or_assign(filePath, ParseAuthorLine(AuthorValue(git_commit_raw_header(commit))).date);
      }
    }
  }
  freeAll();
  std::vector<File> out;
  for (auto& [name, file] : fileList) {
    file.Deleted = !currentFileList.contains(name);
    if (const auto gone = goneAt.find(name); file.Deleted && gone != goneAt.end()) file.DeletedAt = gone->second;
    out.push_back(std::move(file));
  }
  return out;
}

}  // namespace quillbook::testing
