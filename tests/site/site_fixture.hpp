// What the site tests share: blobs that count or fail their reads, and the source tree.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/file.hpp"
#include "support/records.hpp"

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

/// The repository root: QUILLBOOK_SOURCE_DIR, else two folders above this file.
inline std::string SourceDir() {
  if (const char* dir = std::getenv("QUILLBOOK_SOURCE_DIR"); dir && *dir) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

}  // namespace quillbook::site_test
