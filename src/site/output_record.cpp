/*
 * Writes and reads the text of the run's journal. The line functions each return one complete
 * line, ParseRecord replays such lines in order into a RecordState, and ReadRecord hands it the
 * file's bytes after checking what kind of file it is. File and link entries wait in a pending map
 * until an "ok" line confirms them, while folder and removal lines take effect at once. Writer and
 * parser must change together, since the parser demands the field order, hex width and path
 * escaping that the writer produces.
 */
#include "site/output_record.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <charconv>

namespace quillbook::site {
namespace {

constexpr std::string_view kHeader = "quillbook record 1";

/// The largest record read: far above what the largest site needs (about
/// 100 bytes per entry), and a bound on what a planted file can make a run read.
constexpr off_t kMaxRecordBytes = off_t{1} << 30;
constexpr char kHex[] = "0123456789abcdef";

// Writes 16 digits with leading zeros, highest first; ParseHex64 refuses any other length.
void AppendHex(std::string& out, std::uint64_t v) {
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex64(std::string_view s, std::uint64_t& v) {
  if (s.size() != 16) return false;
  v = 0;
  for (const char c : s) {
    const int h = HexValue(c);
    if (h < 0) return false;
    v = (v << 4) | static_cast<std::uint64_t>(h);
  }
  return true;
}

// 32 hex digits.
bool ParseDigest(std::string_view s, Digest& d) {
  return s.size() == 32 && ParseHex64(s.substr(0, 16), d.high) && ParseHex64(s.substr(16), d.low);
}

// A raw newline in a name would end the journal line early, so it is written as "%0a", and "%"
// itself as "%25" to keep decoding unambiguous. Spaces stay, because the path is the last field.
// The unsigned cast keeps bytes from 0x80 up out of the control range.
void AppendPath(std::string& out, std::string_view path) {
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '%') {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
}

// Fails on a "%" without two hex digits after it and on an empty result, so no entry is stored
// under an empty path. On failure the output may hold a partly decoded path.
bool DecodePath(std::string_view s, std::string& path) {
  path.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      path += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const int a = HexValue(s[i + 1]), b = HexValue(s[i + 2]);
    if (a < 0 || b < 0) return false;
    path += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return !path.empty();
}

// The next field of `rest` up to a space, taken off.
bool Field(std::string_view& rest, std::string_view& field) {
  const auto sp = rest.find(' ');
  if (sp == std::string_view::npos) return false;
  field = rest.substr(0, sp);
  rest.remove_prefix(sp + 1);
  return true;
}

// The whole field must be digits: from_chars accepts no minus sign for an unsigned type, reports
// overflow, and the end check refuses "12x".
bool Decimal(std::string_view s, std::uint64_t& n) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// "<ino> <born> <hash> <path>" after the kind and its space.
bool ParseEntry(std::string_view rest, EntryKind kind, RecordEntry& entry, std::string& path) {
  std::string_view ino, born, hash;
  if (!Field(rest, ino) || !Field(rest, born) || !Field(rest, hash)) return false;
  entry.kind = kind;
  std::uint64_t n = 0;
  if (!Decimal(ino, n) || !Decimal(born, entry.born)) return false;
  entry.ino = static_cast<ino_t>(n);
  if (kind == EntryKind::Folder) {
    if (hash != "-") return false;
    entry.digest = {};
  } else {
    // A file's hash may carry its key after a ":".
    std::string_view key;
    // 32 digits, the colon and 32 more make 65. A link with a key is not split here, so
    // ParseDigest refuses it for its length.
    if (kind == EntryKind::File && hash.size() == 65 && hash[32] == ':') {
      key = hash.substr(33);
      hash = hash.substr(0, 32);
    }
    if (!ParseDigest(hash, entry.digest)) return false;
    // A key of all zeros means none was recorded, and EntryLine leaves it out, so one that is
    // spelled out counts as damage.
    if (!key.empty() && (!ParseDigest(key, entry.key) || entry.key == Digest{})) return false;
  }
  return DecodePath(rest, path);
}

}  // namespace

// Digests are compared with those stored by earlier runs, so another hash function, or swapped
// halves, would make unchanged files look changed.
Digest DigestOf(std::string_view bytes) {
  const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
  return Digest{h.high64, h.low64};
}

std::string HeaderLine() { return std::string(kHeader) + "\n"; }

std::string TempLine(std::string_view name) {
  std::string line = "t ";
  AppendPath(line, name);
  line += '\n';
  return line;
}

std::string EntryLine(std::string_view path, const RecordEntry& entry) {
  std::string line;
  line.reserve(path.size() + 64);
  line += static_cast<char>(entry.kind);
  line += ' ';
  line += std::to_string(entry.ino);
  line += ' ';
  line += std::to_string(entry.born);
  line += ' ';
  if (entry.kind == EntryKind::Folder) {
    line += '-';
  } else {
    AppendHex(line, entry.digest.high);
    AppendHex(line, entry.digest.low);
    if (entry.kind == EntryKind::File && entry.key != Digest{}) {
      line += ':';
      AppendHex(line, entry.key.high);
      AppendHex(line, entry.key.low);
    }
  }
  line += ' ';
  AppendPath(line, path);
  line += '\n';
  return line;
}

std::string ConfirmLine() { return "ok\n"; }

std::string RemovedLine(std::string_view path) {
  std::string line = "x ";
  AppendPath(line, path);
  line += '\n';
  return line;
}

Result<RecordState> ParseRecord(std::string_view text) {
  RecordState state;
  if (text.empty()) return state;
  auto damaged = [](std::size_t line) { return Fail("damaged at line " + std::to_string(line)); };
  // Pending entries since the last "ok", in order.
  std::unordered_map<std::string, std::vector<RecordEntry>> pending;
  std::size_t number = 0;
  std::string path;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) break;  // cut off while it was written
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    ++number;
    if (number == 1) {
      if (line != kHeader) return damaged(number);
      continue;
    }
    if (line == "ok") {
      // The last pending entry for a path wins. OutputTree::Undo relies on this: after a failed
      // rename it writes the earlier entry again, and the next "ok" then confirms that one rather
      // than the file that never arrived.
      for (auto& [p, entries] : pending) state.entries[p] = entries.back();
      pending.clear();
      continue;
    }
    // The shortest valid line has a kind, a space and one more byte.
    if (line.size() < 3 || line[1] != ' ') return damaged(number);
    const std::string_view rest = line.substr(2);
    RecordEntry entry;
    switch (line[0]) {
      case 't':
        if (!DecodePath(rest, path)) return damaged(number);
        state.temps.push_back(path);
        break;
      case 'x':
        if (!DecodePath(rest, path)) return damaged(number);
        state.entries.erase(path);
        pending.erase(path);
        break;
      case 'd':
        if (!ParseEntry(rest, EntryKind::Folder, entry, path)) return damaged(number);
        // Needs no "ok", since the folder already exists when its line is written. A pending file
        // or link at the same path is dropped, or it would later overwrite the folder.
        state.entries[path] = entry;
        pending.erase(path);
        break;
      case 'f':
      case 'l':
        if (!ParseEntry(rest, static_cast<EntryKind>(line[0]), entry, path)) return damaged(number);
        pending[path].push_back(entry);
        break;
      default: return damaged(number);
    }
  }
  // A first line cut off while it was written: a run that ended at once.
  if (number == 0 && !kHeader.starts_with(text)) return damaged(1);
  // What was never confirmed may or may not be in place: the entry from
  // before, or any of the pending ones.
  for (auto& [p, entries] : pending) {
    // With an old entry A and pending B and C the list is A, B, C, and the path leaves the
    // confirmed entries. OutputTree::Open then compares the list with what is on disk and keeps
    // the first match.
    std::vector<RecordEntry> maybe;
    if (const auto it = state.entries.find(p); it != state.entries.end()) {
      maybe.push_back(it->second);
      state.entries.erase(it);
    }
    maybe.insert(maybe.end(), entries.begin(), entries.end());
    state.unsure.emplace(p, std::move(maybe));
  }
  return state;
}

Result<RecordState> ReadRecord(int root) {
  const std::string name(kRecordFile);
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from waiting
  // on a FIFO, which the file type check below then turns away.
  const int fd = ::openat(root, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return RecordState{};
    if (errno == ELOOP) return Fail(name + " is a symbolic link");
    return Fail(PathError("open", name, errno));
  }
  struct stat st {};
  std::string text;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(name + " is not a file");
  } else if (st.st_size > kMaxRecordBytes) {
    ::close(fd);
    return Fail(name + " is larger than any record");
  } else {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // If the file shrank after fstat, only the bytes actually read are parsed, not the zero bytes
    // that resize put in.
    text.resize(got);
  }
  ::close(fd);
  if (err != 0) return Fail(PathError("read", name, err));
  auto state = ParseRecord(text);
  if (!state) return Fail(name + " is " + state.error().text());
  // Set even for an empty file: OutputTree::Open then replaces the record by a rename, since
  // creating it in place with O_EXCL would fail.
  state->found = true;
  return state;
}

}  // namespace quillbook::site
