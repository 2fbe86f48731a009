// Builders for the site tests: files and versions held in memory, a temporary folder.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/file.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::site_test {

/// A blob that counts how often it is read.
class CountingBlob final : public Blob {
 public:
  explicit CountingBlob(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
  Result<Bytes> Read() const override {
    ++reads;
    return bytes_;
  }
  mutable std::atomic<int> reads{0};  ///< Read calls so far

 private:
  Bytes bytes_;
};

/// A blob whose content cannot be loaded.
class BrokenBlob final : public Blob {
 public:
  Result<Bytes> Read() const override { return Fail("read blob: object not found"); }
};

/// One version with the given content, author, message, hash and date.
inline Version V(std::string content, std::string hash = "h1", std::string author = "Alice",
                 std::string message = "change", Timestamp date = {}) {
  Version v;
  v.Hash = std::move(hash);
  v.Author.Name = std::move(author);
  v.Message = std::move(message);
  v.Date = std::move(date);
  v.blob = std::make_shared<MemoryBlob>(std::move(content));
  return v;
}

/// A file with the given versions, oldest first.
inline File F(std::string name, std::vector<Version> versions, bool deleted = false) {
  File f;
  f.Name = std::move(name);
  f.Deleted = deleted;
  f.Versions = std::move(versions);
  return f;
}

/// A file with one version holding `content`.
inline File F1(std::string name, std::string content = "", bool deleted = false) {
  return F(std::move(name), {V(std::move(content))}, deleted);
}

/// A date `seconds` after the epoch in a zone `offset` seconds east without abbreviation.
inline Timestamp At(std::int64_t seconds, std::int32_t offset = 3600) {
  Timestamp t;
  t.seconds = seconds;
  t.offset = offset;
  t.zone = "";
  return t;
}

/// The repository root: QUILLBOOK_SOURCE_DIR, else two folders above this file.
inline std::string SourceDir() {
  if (const char* dir = std::getenv("QUILLBOOK_SOURCE_DIR"); dir && *dir) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

}  // namespace quillbook::site_test
