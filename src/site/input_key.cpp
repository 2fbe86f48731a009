/*
 * Serializes values into one byte string and hashes it into a 128-bit key. ProgramDigest's result
 * is handed to CopyKey, while AddContent feeds a hasher its caller owns. A zero digest passes from
 * one to the other as failure.
 */
#include "site/input_key.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <utf8proc.h>
#include <xxhash.h>

#include <cerrno>
#include <memory>

namespace quillbook::site {

KeyHasher& KeyHasher::Add(std::string_view bytes) {
  // With the length first, "ab" then "c" differs from "a" then "bc".
  Add(static_cast<std::uint64_t>(bytes.size()));
  bytes_.append(bytes);
  return *this;
}

KeyHasher& KeyHasher::Add(std::uint64_t n) {
  // Low byte first on any machine: 258 becomes 2, 1 and six zero bytes.
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  return *this;
}

KeyHasher& KeyHasher::Add(const Digest& d) { return Add(d.high).Add(d.low); }

Digest KeyHasher::Finish() const {
  Digest d = DigestOf(bytes_);
  if (d == Digest{}) d.low = 1;
  return d;
}

Digest ProgramDigest() {
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
  bool ok = state && XXH3_128bits_reset(state.get()) == XXH_OK;
  std::string buffer(1u << 16, '\0');
  while (ok) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // End of file leaves ok true; an error has cleared it, so a partial hash is never used.
    if (n <= 0) break;
    ok = XXH3_128bits_update(state.get(), buffer.data(), static_cast<std::size_t>(n)) == XXH_OK;
  }
  ::close(fd);
  if (!ok) return {};
  const XXH128_hash_t exe = XXH3_128bits_digest(state.get());
  return KeyHasher().Add("quillbook program").Add(Digest{exe.high64, exe.low64}).Add(utf8proc_version()).Finish();
}

bool AddContent(KeyHasher& h, const Version& version) {
  if (!version.blob) return false;
  if (std::string id = version.blob->ContentId(); !id.empty()) {
    h.Add(id);
    return true;
  }
  const auto bytes = version.Load();
  // Nothing has been added to h when this fails.
  if (!bytes) return false;
  // A load that succeeds with a null pointer counts as empty content.
  h.Add("bytes").Add(DigestOf(*bytes ? std::string_view(**bytes) : std::string_view()));
  return true;
}

Digest CopyKey(const Digest& program, const Version& version) {
  if (program == Digest{} || !version.blob) return {};
  const std::string id = version.blob->ContentId();
  // Unlike AddContent, this never loads the bytes instead.
  if (id.empty()) return {};
  return KeyHasher().Add("copy").Add(program).Add(id).Finish();
}

}  // namespace quillbook::site
