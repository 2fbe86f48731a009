/*
 * Reads zlib-compressed loose object files and holds their content to the length in their own
 * header. The id gives the path, and the inflated text before the first NUL byte gives the type
 * and the length. A full read tells an absent file (nullopt) from a corrupt one (an error), while
 * the size query answers nullopt for both and the presence check does not open the file. No state
 * is kept between calls.
 */
#include "source/loose_object.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <string_view>

#include "source/file_text.hpp"
#include "source/object_id.hpp"

namespace quillbook::git {
namespace {

std::string LoosePath(const std::string& objectsDir, const git_oid& id) {
  // The first two hex digits name the folder and the other 38 the file: an id starting "ab12" lies
  // in "ab/", in a file starting "12".
  const std::string hex = OidText(id);
  return objectsDir + "/" + hex.substr(0, 2) + "/" + hex.substr(2);
}

std::unexpected<Error> Corrupt(const git_oid& id) { return Fail("loose object " + OidText(id) + " is corrupt"); }

git_object_t TypeNamed(std::string_view name) {
  if (name == "commit") return GIT_OBJECT_COMMIT;
  if (name == "tree") return GIT_OBJECT_TREE;
  if (name == "blob") return GIT_OBJECT_BLOB;
  if (name == "tag") return GIT_OBJECT_TAG;
  return GIT_OBJECT_INVALID;
}

// Longest header: "commit " and 20 digits.
constexpr std::size_t kMaxHeader = 32;

// The type and declared length of header text "<type> <decimal length>";
// GIT_OBJECT_INVALID when it is not of that form.
git_object_t ParseHeader(std::string_view header, std::size_t& declared) {
  const auto space = header.find(' ');
  // Without a space the name is empty, which gives GIT_OBJECT_INVALID, and the empty digits then
  // end the parse.
  git_object_t type = TypeNamed(header.substr(0, space == std::string_view::npos ? 0 : space));
  const std::string_view digits = space == std::string_view::npos ? std::string_view() : header.substr(space + 1);
  if (digits.empty() || digits.size() > 19) return GIT_OBJECT_INVALID;  // no size, or beyond 64 bits
  declared = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return GIT_OBJECT_INVALID;
    declared = declared * 10 + static_cast<std::size_t>(c - '0');
  }
  // Still GIT_OBJECT_INVALID for an unknown type name, even though `declared` is set by now, so
  // callers must test the type first.
  return type;
}

}  // namespace

bool HasLooseObject(const std::string& objectsDir, const git_oid& id) {
  struct stat st {};
  return ::stat(LoosePath(objectsDir, id).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::optional<LooseObject>> ReadLooseObject(const std::string& objectsDir, const git_oid& id) {
  auto file = ReadFileIfPresent(LoosePath(objectsDir, id), kNoLimit);
  if (!file) return Fail(file.error());
  // Not an error: ObjectStore::Read goes on to the next folder on nullopt, but stops at an error.
  if (!*file) return std::optional<LooseObject>();
  const std::string& packed = **file;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Fail("zlib: cannot start inflating");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());  // loose files beyond 4 GB are refused below
  std::string out;
  std::size_t limit = kMaxHeader;  // bytes allowed until the header is known
  std::size_t headerEnd = std::string::npos;
  std::size_t declared = 0;
  LooseObject object;
  int rc = Z_OK;
  char buf[65536];
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - z.avail_out);
    if (headerEnd == std::string::npos) {
      headerEnd = out.find('\0');
      if (headerEnd == std::string::npos) {
        if (out.size() > kMaxHeader || rc == Z_STREAM_END) break;
        if (z.avail_in == 0) break;
        continue;
      }
      object.type = ParseHeader(std::string_view(out.data(), headerEnd), declared);
      if (object.type == GIT_OBJECT_INVALID) break;
      // For "blob 12" the NUL is at index 7, so the limit is 7 + 1 + 12 = 20 bytes. At most 19
      // digits keep this sum within 64 bits.
      limit = headerEnd + 1 + declared;
    }
    // Content beyond the declared length: the header lies.
    if (out.size() > limit) break;
    // A full output buffer may mean that zlib still holds output, so used-up input alone does not
    // prove the stream was cut short.
    if (rc != Z_STREAM_END && z.avail_in == 0 && z.avail_out != 0) break;  // the stream ends too early
  }
  inflateEnd(&z);
  if (packed.size() > UINT32_MAX || rc != Z_STREAM_END || headerEnd == std::string::npos ||
      object.type == GIT_OBJECT_INVALID || out.size() != limit) {
    return Corrupt(id);
  }
  object.data = out.substr(headerEnd + 1);
  return std::optional<LooseObject>(std::move(object));
}

}  // namespace quillbook::git

namespace quillbook::git {

std::optional<std::size_t> LooseObjectSize(const std::string& objectsDir, const git_oid& id) {
  // O_NONBLOCK keeps the open from waiting on a FIFO of that name; the S_ISREG test below then
  // turns it down.
  const int fd = ::open(LoosePath(objectsDir, id).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  // The header is the start of the stream: a few compressed bytes hold it.
  unsigned char in[512];
  ssize_t n = -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do n = ::read(fd, in, sizeof in);
    while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  if (n <= 0) return std::nullopt;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  // Room for the longest header and its NUL, so inflating stops after 33 bytes however large the
  // object is.
  char out[kMaxHeader + 1];
  z.next_in = in;
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = sizeof out;
  const int rc = inflate(&z, Z_SYNC_FLUSH);
  const std::size_t got = sizeof out - z.avail_out;
  inflateEnd(&z);
  // Z_BUF_ERROR only means no further progress was possible; whether enough came out is decided by
  // the search for the NUL.
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return std::nullopt;
  const std::string_view text(out, got);
  const std::size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  std::size_t declared = 0;
  if (ParseHeader(text.substr(0, end), declared) == GIT_OBJECT_INVALID) return std::nullopt;
  return declared;
}

}  // namespace quillbook::git
