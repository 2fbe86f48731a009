// Keys of what an entry of the output is made from. When every input of a
// page or a copy is what it was when the earlier run wrote the entry, so are
// the entry's bytes, and a rerun keeps the entry without making it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/version.hpp"
#include "site/output_record.hpp"

namespace quillbook::site {

/// Gathers values into one 128-bit key. Each value is framed by its length,
/// so that a sequence of values has a single reading.
class KeyHasher {
 public:
  KeyHasher& Add(std::string_view bytes);
  KeyHasher& Add(std::uint64_t n);
  KeyHasher& Add(const Digest& d);
  /// The key of what was added; never zero (zero stands for "no key").
  Digest Finish() const;

 private:
  std::string bytes_;
};

/// The key of the program that runs: its own executable's bytes and the
/// version of the Unicode library it converts with, so that a rebuilt or
/// upgraded program makes every entry anew. Zero when the executable cannot
/// be read: then nothing is kept by key.
Digest ProgramDigest();

/// Adds what identifies `version`'s bytes to `h`: the source's content id, or
/// else the digest of the bytes. False when the bytes cannot be loaded.
bool AddContent(KeyHasher& h, const Version& version);

/// The key of the copy of `version` written by `program` (ProgramDigest());
/// zero when `program` is zero or the version's bytes have no content id.
Digest CopyKey(const Digest& program, const Version& version);

}  // namespace quillbook::site
