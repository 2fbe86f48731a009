// Fuzzes the decoders of raw repository data: tree objects, commit objects and
// the reference files that lead from HEAD to a commit. The first byte selects
// which one reads the rest (0 tree, 1 commit, 2 references, 3 two trees,
// 4 loose object).
//
// Checked on every input:
// - a decoded tree accounts for every byte: the entries' text forms add up to
//   the object's length, and no name holds a NUL byte; the order of entries is
//   antisymmetric and agrees with KeysAscending;
// - a tree decoded against a similar one (reusing the entries of their shared
//   start and end) gives exactly the entries of a plain decoding;
// - a decoded commit's message is exactly what follows the first empty line,
//   and its author value is one line;
// - resolving HEAD from fuzzed HEAD and packed-refs files gives a commit id or
//   one of the resolver's errors, and never reads outside the data folder;
// - a loose object file is read exactly when its inflated bytes are
//   "<type> <length>\0" and that many bytes; a cut-short stream is never read;
//   a damaged one is refused or read consistently.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "check.hpp"
#include "source/commit_object.hpp"
#include "source/loose_object.hpp"
#include "source/references.hpp"
#include "source/tree_object.hpp"

namespace {

void CheckTree(std::string_view data) {
  std::vector<quillbook::git::TreeEntry> entries;
  if (!quillbook::git::ParseTree(data, entries)) return;
  std::size_t total = 0;
  for (const auto& e : entries) {
    QB_CHECK(e.name.find('\0') == std::string_view::npos);
    QB_CHECK(e.name.data() >= data.data() && e.name.data() + e.name.size() <= data.data() + data.size());
    // The mode's octal digits, a space, the name, NUL and 20 id bytes.
    const std::size_t mode_digits = static_cast<std::size_t>(e.name.data() - data.data()) - total - 1;
    QB_CHECK(mode_digits >= 1);
    total += mode_digits + 1 + e.name.size() + 1 + 20;
  }
  QB_CHECK(total == data.size());
  // Git's order of tree entries: antisymmetric, and what KeysAscending checks.
  bool ascending = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QB_CHECK(quillbook::git::CompareKeys(entries[i], entries[i]) == 0);
    if (i == 0) continue;
    const int forward = quillbook::git::CompareKeys(entries[i - 1], entries[i]);
    const int backward = quillbook::git::CompareKeys(entries[i], entries[i - 1]);
    QB_CHECK((forward < 0) == (backward > 0) && (forward == 0) == (backward == 0));
    ascending = ascending && forward < 0;
  }
  QB_CHECK(quillbook::git::KeysAscending(entries, 0, entries.size()) == ascending);
}

// Input: the similar tree's bytes (length-prefixed by the provider), then the tree's.
void CheckTreeLike(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider in(bytes, size);
  const std::string like = in.ConsumeRandomLengthString(4096);
  const std::string data = in.ConsumeRemainingBytesAsString();
  std::vector<quillbook::git::TreeEntry> like_entries, plain, reused;
  if (!quillbook::git::ParseTree(like, like_entries)) return;
  const bool plain_ok = quillbook::git::ParseTree(data, plain);
  quillbook::git::Likeness likeness;
  const bool reused_ok = quillbook::git::ParseTreeLike(data, like, like_entries, reused, likeness);
  QB_CHECK(plain_ok == reused_ok);
  if (!plain_ok) return;
  QB_CHECK(plain.size() == reused.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    QB_CHECK(plain[i].name.data() == reused[i].name.data() && plain[i].name.size() == reused[i].name.size());
    QB_CHECK(plain[i].mode == reused[i].mode && std::memcmp(plain[i].id.id, reused[i].id.id, 20) == 0);
  }
  QB_CHECK(likeness.head <= plain.size() && likeness.tail <= plain.size());
}

void CheckCommit(std::string_view data) {
  const git_oid id{};
  const auto commit = quillbook::git::ParseCommit(id, data);
  if (!commit) {
    QB_CHECK(commit.error().text().starts_with("failed to parse commit "));
    return;
  }
  const auto end = data.find("\n\n");
  QB_CHECK(commit->message == (end == std::string_view::npos ? "" : data.substr(end + 2)));
  QB_CHECK(commit->author.find('\n') == std::string::npos);
  QB_CHECK(commit->parents.size() <= data.size() / 48);
}

// A data folder of this process, holding only HEAD and packed-refs.
const std::string& DataDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qb-fuzz-refs-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    QB_CHECK(made != nullptr);
    static std::string made_dir = made;
    std::atexit([] {  // the folder goes when the fuzzer ends normally
      std::error_code ignored;
      std::filesystem::remove_all(made_dir, ignored);
    });
    return std::string(made);
  }();
  return dir;
}

void CheckRefs(std::string_view data) {
  // HEAD's bytes, then after the first NUL the packed-refs list.
  const auto nul = data.find('\0');
  const std::string head(data.substr(0, nul));
  const std::string packed = nul == std::string_view::npos ? "" : std::string(data.substr(nul + 1));
  std::ofstream(DataDir() + "/HEAD", std::ios::binary | std::ios::trunc) << head;
  std::ofstream(DataDir() + "/packed-refs", std::ios::binary | std::ios::trunc) << packed;
  const auto id = quillbook::git::ResolveHead(DataDir());
  if (!id) {
    const std::string& e = id.error().text();
    QB_CHECK(e == "reference not found" || e == "max. recursion level reached" ||
             e.find(DataDir()) != std::string::npos);
  }
}

// What a loose object's inflated bytes must look like to be read: a known
// type, a space, 1 to 19 digits, NUL, then exactly that many bytes.
bool WellFormedLoose(std::string_view raw) {
  const auto nul = raw.find('\0');
  if (nul == std::string_view::npos) return false;
  const std::string_view header = raw.substr(0, nul);
  const auto space = header.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view type = header.substr(0, space), digits = header.substr(space + 1);
  if (type != "blob" && type != "tree" && type != "commit" && type != "tag") return false;
  if (digits.empty() || digits.size() > 19) return false;
  std::uint64_t declared = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    declared = declared * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return raw.size() - nul - 1 == declared;
}

// Input: a cut byte (0: whole stream), a damage byte (0: none), then the inflated object.
void CheckLoose(std::string_view input) {
  if (input.size() < 2) return;
  const auto cut = static_cast<unsigned char>(input[0]);
  const auto damage = static_cast<unsigned char>(input[1]);
  const std::string_view raw = input.substr(2);
  uLongf packed_size = compressBound(raw.size());
  std::string packed(packed_size, '\0');
  QB_CHECK(compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                     raw.size(), Z_DEFAULT_COMPRESSION) == Z_OK);
  packed.resize(packed_size);
  if (cut != 0) packed.resize(packed.size() * cut / 256);
  if (damage != 0 && !packed.empty()) packed[packed.size() * damage / 256] ^= static_cast<char>(damage);

  static const std::string objects = DataDir() + "/objects";
  static const git_oid id = [] {
    git_oid oid{};
    for (int i = 0; i < 20; ++i) oid.id[i] = static_cast<unsigned char>(0x11 * (i % 16));
    ::mkdir(objects.c_str(), 0755);
    ::mkdir((objects + "/00").c_str(), 0755);
    return oid;
  }();
  std::ofstream(objects + "/00/112233445566778899aabbccddeeff00112233", std::ios::binary | std::ios::trunc) << packed;
  const auto read = quillbook::git::ReadLooseObject(objects, id);
  // The length read from the header alone is the content's, when both are known.
  const auto size = quillbook::git::LooseObjectSize(objects, id);
  if (read && read->has_value() && size) QB_CHECK(*size == (*read)->data.size());
  if (cut != 0) QB_CHECK(!read || !read->has_value());  // the stream's end and checksum are gone
  if (cut == 0 && damage == 0) {
    if (WellFormedLoose(raw)) {
      QB_CHECK(read.has_value() && read->has_value());
      QB_CHECK(raw.ends_with((*read)->data) && raw.size() > (*read)->data.size());
    } else {
      QB_CHECK(!read.has_value());  // malformed: an error, not "no such object"
    }
  } else if (read && read->has_value()) {
    QB_CHECK((*read)->type != GIT_OBJECT_INVALID);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0: CheckTree(rest); break;
    case 1: CheckCommit(rest); break;
    case 2: CheckRefs(rest); break;
    case 3: CheckTreeLike(data + 1, size - 1); break;
    default: CheckLoose(rest); break;
  }
  return 0;
}
