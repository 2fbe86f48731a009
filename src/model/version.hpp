// One state of a content file: who made the change, when, why, and the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/timestamp.hpp"
#include "util/error.hpp"

namespace quillbook {

/// The bytes of one version, shared by every copy of the version.
using Bytes = std::shared_ptr<const std::string>;

/// Where a version's bytes come from. Sources may hold the bytes in memory or
/// load them on demand (from a repository), so a history of any size need not
/// be held in memory at once.
class Blob {
 public:
  virtual ~Blob() = default;
  /// The complete content. Loading may fail (a damaged object store).
  virtual Result<Bytes> Read() const = 0;
  /// The content's length when it can be known without loading the content;
  /// nullopt when it cannot (then only Read tells).
  virtual std::optional<std::size_t> Size() const { return std::nullopt; }
  /// A text that names these bytes and no others (a repository's object id),
  /// known without loading them; empty when the source has none.
  virtual std::string ContentId() const { return {}; }
};

/// A blob whose bytes are held in memory.
class MemoryBlob final : public Blob {
 public:
  explicit MemoryBlob(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
  Result<Bytes> Read() const override { return bytes_; }
  std::optional<std::size_t> Size() const override { return bytes_->size(); }

 private:
  Bytes bytes_;
};

/// The author of a change.
struct AuthorRecord {
  std::string Name;  ///< display name
};

/// Map of header keys to trimmed values.
using Headers = std::map<std::string, std::string, std::less<>>;

/// One version of a content file.
struct Version {
  AuthorRecord Author;  ///< who made the change that produced this version
  std::string Message;  ///< the change's description (the commit message, as stored)
  Timestamp Date;       ///< when the change was made, in the zone it was recorded in
  std::string Hash;     ///< identifier of the change; the H of the output names
  /// The content (`content` and `contentbinary` are the same bytes); never null
  /// for versions a source returns.
  std::shared_ptr<const Blob> blob;

  /// The content as bytes; an error when it cannot be loaded.
  Result<Bytes> Load() const;
  /// The content as text; empty when it cannot be loaded.
  std::string content() const;

  /// The text after the header block; the whole content when there is none.
  std::string GetBody() const;
  /// The entries of the header block; empty when there is none.
  Headers GetHeaders() const;
  /// The value of header `name`, even when empty; `defaultValue` when missing.
  std::string GetHeader(std::string_view name, std::string_view defaultValue) const;
  /// Header `name` as a signed 64-bit decimal integer; `defaultValue` when
  /// missing or not such an integer.
  std::int64_t GetHeaderInt(std::string_view name, std::int64_t defaultValue) const;
};

}  // namespace quillbook
