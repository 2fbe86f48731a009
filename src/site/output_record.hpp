// The record of a run: one hidden file at the top of the output folder that
// lists every entry a run wrote there, with its kind, its inode and a hash of
// its bytes or link target. It is kept as an append-only journal, one line per
// event, each line one write, so that after any interruption the next run
// knows exactly which entries are its own; nothing else is ever replaced or
// removed.
//
// Lines ("\n" ends each; a last line without it was cut off and is ignored):
//   quillbook record 1            the first line
//   t <name>                      a temporary name at the top that a run uses
//   f <ino> <born> <hash> <path>  a file is about to be put at <path> (pending)
//   f <ino> <born> <hash>:<key> <path>
//                                 likewise, with the key of the inputs it was
//                                 made from (input_key.hpp); a file without a
//                                 key is made anew by the next run
//   l <ino> <born> <hash> <path>  a link likewise
//   ok                            every pending entry so far is in place
//   d <ino> <born> - <path>       a folder was made
//   x <path>                      the entry at <path> was removed
// <path> is relative to the output folder, its elements joined by "/", with
// "%", control characters and DEL written as %XX. <hash> is 32 hex digits;
// <born> the inode's birth time in nanoseconds (0 where the file system has
// none), so that an inode number used again for another file does not pass.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/error.hpp"

namespace quillbook::site {

/// The record's name at the top of the output folder.
inline constexpr std::string_view kRecordFile = ".quillbook-record";

/// The temporary name at the top of the output folder under which a run
/// writes each file before renaming it into place; one at a time.
inline constexpr std::string_view kTempName = ".quillbook-tmp";

/// A 128-bit hash of an entry's bytes (a file) or target text (a link).
struct Digest {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const Digest&, const Digest&) = default;
};

/// The digest of `bytes`.
Digest DigestOf(std::string_view bytes);

/// The kind of an entry the run wrote.
enum class EntryKind : char { File = 'f', Link = 'l', Folder = 'd' };

/// One entry as a record holds it.
struct RecordEntry {
  EntryKind kind = EntryKind::File;
  ino_t ino = 0;           ///< the inode it had when it was written (same file system as the output folder)
  std::uint64_t born = 0;  ///< that inode's birth time in nanoseconds; 0: unknown
  Digest digest{};         ///< of the bytes or the link's target; zero for a folder
  Digest key{};            ///< a file: of the inputs it was made from; zero: none recorded
};

/// What a record file says.
struct RecordState {
  /// Entries known to be in place, by path.
  std::unordered_map<std::string, RecordEntry> entries;
  /// Paths whose last pending entry was never confirmed (the run ended in
  /// between): each with every entry it may hold, the one it had before first.
  std::unordered_map<std::string, std::vector<RecordEntry>> unsure;
  /// Temporary names the runs used.
  std::vector<std::string> temps;
  /// A record file was there (set by whoever read it).
  bool found = false;
};

/// Reads the text of a record file. An empty text is an empty record (a run
/// that ended before its first line); anything else that does not begin with
/// the first line, or holds a line of no known form, is an error.
Result<RecordState> ParseRecord(std::string_view text);

/// Reads the record at the top of the folder open at `root`: found false
/// when there is none. A record that is not a regular file, larger than any
/// run writes, or not of the record's form is an error saying so.
Result<RecordState> ReadRecord(int root);

/// The record's first line.
std::string HeaderLine();
/// The line "t <name>".
std::string TempLine(std::string_view name);
/// The line of `entry` at `path`.
std::string EntryLine(std::string_view path, const RecordEntry& entry);
/// The line "ok".
std::string ConfirmLine();
/// The line "x <path>".
std::string RemovedLine(std::string_view path);

}  // namespace quillbook::site
