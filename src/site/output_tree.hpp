// The one module that writes into the output folder. It holds the folder's
// descriptor for the whole run and makes every folder, file and link relative
// to it, one path element at a time, never following a link and never
// entering another mount. Every file is written under a temporary name and
// renamed into place, every link likewise, so each entry is whole at every
// moment and an earlier site keeps serving while it is replaced. Every entry
// goes into the record (output_record.hpp) before it is put in place; only
// what an earlier record lists, still of its recorded kind and inode, is ever
// replaced or removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "site/file_system.hpp"
#include "site/output_names.hpp"
#include "site/output_record.hpp"
#include "site/record_journal.hpp"
#include "util/error.hpp"

namespace quillbook::site {

/// A page written ahead into an unnamed file of the output folder and named
/// later by the writer; closed (and gone) unless named.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(StagedFile&& other) noexcept : fd_(other.fd_), entry_(other.entry_) { other.fd_ = -1; }
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  explicit operator bool() const { return fd_ >= 0; }

 private:
  friend class OutputTree;
  StagedFile(int fd, RecordEntry entry) : fd_(fd), entry_(entry) {}
  int fd_ = -1;        ///< the open unnamed file; -1: none
  RecordEntry entry_;  ///< its inode and digest
};

/// The output folder, open. Folders are made as entries need them (mode 0755
/// before the umask); a folder that cannot be made keeps the first cause, which
/// every write into it reports. Only Stage may be called from several threads;
/// everything else belongs to the writer.
class OutputTree {
 public:
  /// A tree without an output folder: every write reports "open <path>:
  /// <reason of `err`>".
  static OutputTree Missing(int err, FileSystem& fs = SystemFileSystem());

  /// Takes over the folder open at `root` (the descriptor is the tree's from
  /// now on; a lock on it lasts as long as the tree), shown as `out` in
  /// messages, with `earlier` what its record says (empty when it has none):
  /// removes the temporary names an earlier run may have left, settles the
  /// entries whose placing was never confirmed by looking at them, and starts
  /// the record anew with what is there. Fails when the record cannot be written.
  static Result<OutputTree> Open(int root, const std::string& out, RecordState earlier,
                                 FileSystem& fs = SystemFileSystem());

  OutputTree(OutputTree&& other) noexcept;
  OutputTree& operator=(OutputTree&&) = delete;
  OutputTree(const OutputTree&) = delete;
  OutputTree& operator=(const OutputTree&) = delete;
  ~OutputTree();

  /// Writes all of `bytes` as the file `path` with `mode` (before the umask),
  /// its folders first. Errors read "open <path>: <reason>" (also for a folder
  /// that cannot be made, and "file exists" for a name this run took already
  /// or that holds something this program did not write), "write <path>:
  /// <reason>" or "rename <path>: <reason>"; nothing is left at `path` then.
  /// With a nonzero `key` (of the inputs the bytes were made from), the
  /// record holds it with the file.
  Status WriteFile(const OutputPath& path, std::string_view bytes, mode_t mode, const Digest& key = {});

  /// Makes `folder` (below the output folder) and its parents now; a failure
  /// is kept and reported by the first write into it.
  void MakeFolder(const std::string& folder) { Folder(folder); }

  /// Puts the symbolic link `link` pointing at `target` in place, its folders
  /// first. Errors read "symlink <target> <link>: <reason>".
  Status Symlink(const std::string& target, const OutputPath& link);

  /// Writes `bytes` into a new unnamed file of the output folder with `mode`.
  /// Empty when that cannot be done (a file system without unnamed files, no
  /// output folder, a full disk): the caller then writes the file with WriteFile.
  /// Safe to call from several threads.
  /// The record holds a nonzero `key` with the file once it is named.
  StagedFile Stage(std::string_view bytes, mode_t mode, const Digest& key = {}) const;

  /// Whether the earlier record lists the file `path` with the same bytes as
  /// `bytes`: a page that need not be staged, as the writer will most likely
  /// keep the file there. Safe to call from several threads.
  bool SameAsEarlier(const OutputPath& path, std::string_view bytes) const;

  /// Whether the earlier record lists the file `path` as made from inputs
  /// with the nonzero `key`: a page that need not be made, as the writer will
  /// most likely keep the file there. Safe to call from several threads.
  bool SameInputs(const OutputPath& path, const Digest& key) const;

  /// Keeps the file `path` as it is when the earlier record lists it there as
  /// made from inputs with the nonzero `key` and it is still the inode the
  /// record names; this run then counts it as written. False otherwise
  /// (nothing happened: the caller makes the file and writes it).
  bool KeepUnchanged(const OutputPath& path, const Digest& key);

  /// Whether every file the earlier record lists below `folder` was made
  /// from inputs with the nonzero `key`, `last` (the file a run writes there
  /// last) among them, and each is still the inode the record names: a set
  /// of files that KeepAll can keep whole. Looks only; makes nothing.
  bool CanKeepAll(std::string_view folder, const OutputPath& last, const Digest& key) const;

  /// Keeps every file of the earlier record below `folder` (CanKeepAll said
  /// they may be). Errors read "keep <path>: it changed during the run".
  Status KeepAll(std::string_view folder, const Digest& key);

  /// Gives the staged file the name `path`, its folders first; false when that
  /// fails for any reason, and nothing is named: WriteFile then says why.
  /// Either way the staged file is closed afterwards.
  bool Name(StagedFile&& file, const OutputPath& path);

  /// The files and links this run put in place, and those it left as they
  /// were because the earlier record lists them there with the same bytes or
  /// target (so they keep their inode and modification time).
  std::size_t placed() const { return placed_; }
  std::size_t kept() const { return kept_; }

  /// The entries written from now on are made for version `commit` of the
  /// content file `file` (both empty: for the run itself), so that a clash
  /// names what made each side.
  void WritingFor(std::string_view file, std::string_view commit) {
    owner_.file.assign(file);
    owner_.commit.assign(commit);
    keptOwner_ = nullptr;
  }

  /// What the earlier record says of the entry at `path`; nullptr when it
  /// lists nothing there.
  const RecordEntry* Earlier(const OutputPath& path) const;

  /// Ends a complete run: removes the entries of the earlier record that this
  /// run did not write, each only while it is still of its recorded kind and
  /// inode (a folder only once it is empty), and confirms the record. Returns
  /// how many entries the output folder holds that this program did not write.
  Result<std::size_t> Finish();

 private:
  OutputTree(FileSystem& fs, int root, int rootError);

  /// The descriptor of `folder` (below the output folder), made as needed, or
  /// minus the errno that keeps it from being made or opened.
  int Folder(const std::string& folder);
  /// Makes or opens the folder `rel` as the element `name` of `dir`.
  int FolderStep(int dir, const std::string& name, const std::string& rel);

  /// What an entry was written for (see WritingFor).
  struct Owner {
    std::string file;
    std::string commit;
  };
  /// An owner as the written entries hold it: its text in the tree's own memory.
  struct KeptOwner {
    std::string_view file;
    std::string_view commit;
  };
  /// An entry this run put in place or kept, with what it was written for.
  struct Written {
    RecordEntry entry;
    const KeptOwner* owner = nullptr;  ///< nullptr: the run itself
  };
  /// Looks a path up by its text, whichever string holds it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  /// Puts `entry` among the entries this run wrote, at `rel`, with the owner now.
  void AddWritten(std::string_view rel, const RecordEntry& entry);
  /// The error of a name this run has taken already (by `prior`), or that is the run's own.
  Error Clash(const std::string& op, const std::string& shown, const std::string& rel, const Written& prior) const;

  /// How an entry goes in at a name.
  enum class Slot { New, Replace };
  /// Keeps the entry `name` of `dir` (at `rel`) as it is when the earlier
  /// record lists it there as a `kind` with `digest` and it is still that
  /// inode: this run then counts it as written, and records `key` with it
  /// when that is new. False otherwise.
  bool Keep(int dir, const std::string& name, const std::string& rel, EntryKind kind, const Digest& digest,
            const Digest& key = {});
  /// Whether the entry `rel` may take `name` in `dir`: not yet written by this
  /// run, and free or holding what the earlier record lists there.
  Result<Slot> Claim(int dir, const std::string& name, const std::string& rel, const std::string& op,
                     const std::string& shown);
  /// Records `entry` at `rel`, then renames the temporary name onto `name` of `dir`.
  Status Place(int dir, const std::string& name, const std::string& rel, const RecordEntry& entry, Slot slot,
               const std::string& op, const std::string& shown);
  /// Gives the staged file open at `fd` the name `name` of `dir`; 0, or -1
  /// with errno.
  int LinkStaged(int fd, int dir, const char* name);
  /// Writes the line that takes back the entry last intended at `rel`.
  void Undo(const std::string& rel);
  /// Removes the temporary name when it holds something.
  void DropTemp();
  /// Removes the entries `paths` of the earlier record, each only while it is
  /// still what the record lists (a folder only when empty), and takes them
  /// off the record.
  Status RemoveEarlier(std::vector<std::string> paths);
  /// How many entries below the output folder this run did not write; folders
  /// it did not write are not entered.
  Result<std::size_t> CountForeign() const;

  FileSystem* fs_;
  int root_ = -1;            ///< the output folder; -1 when there is none
  int rootError_ = 0;        ///< why there is none
  std::uint64_t mount_ = 0;  ///< the output folder's mount id (0: unknown)
  std::string out_;          ///< the output folder as typed, for messages
  Journal journal_;          ///< the record, open for appending
  RecordState earlier_;      ///< what the earlier record listed (settled)
  /// The memory of written_ and of its owners, taken from the allocator in
  /// large pieces: one entry costs no allocation of its own, so the writer
  /// does not wait on the allocator's locks, which the workers hold often.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
  /// Everything this run put in place or kept.
  std::pmr::unordered_map<std::pmr::string, Written, TextHash, TextEqual> written_;
  Owner owner_;                           ///< what the entries are written for now
  const KeptOwner* keptOwner_ = nullptr;  ///< owner_ in arena_; nullptr: not kept yet
  std::string why_;                       ///< what clashed when the last folder step failed; empty: nothing of this run
  std::string cached_;                    ///< the folder last opened below the root ("" none)
  int cachedFd_ = -1;                     ///< its descriptor
  std::unordered_map<std::string, int> failed_;  ///< folders that cannot be made, with the first cause
  /// What the earlier record says of a file: its bytes' digest and its inputs' key.
  struct EarlierFile {
    Digest digest;
    Digest key;  ///< zero: none recorded
  };
  /// The earlier record's files by path, as Open found them; never changed
  /// afterwards, so workers may read it.
  std::unordered_map<std::string, EarlierFile> earlierFiles_;
  /// Whether linkat takes a staged file by its descriptor; false once only
  /// its entry in /proc worked.
  bool linkByDescriptor_ = true;
  std::size_t placed_ = 0;                                  ///< files and links put in place
  std::size_t kept_ = 0;                                    ///< files and links left as the earlier run wrote them
  std::unordered_map<std::string, std::string> failedWhy_;  ///< for some of folders that cannot be made, what clashed
};

}  // namespace quillbook::site
