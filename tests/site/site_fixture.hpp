// What the site tests share: blobs that count or fail their reads, and the source tree.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>

#include "model/file.hpp"
#include "site/output_tree.hpp"
#include "site/output_names.hpp"
#include "site/search_index.hpp"
#include "support/records.hpp"

namespace quillbook::site_test {

/// A blob that counts how often it is read; with an `id`, that is its content id.
class CountingBlob final : public Blob {
 public:
  explicit CountingBlob(std::string bytes, std::string id = {})
      : bytes_(std::make_shared<const std::string>(std::move(bytes))), id_(std::move(id)) {}
  Result<Bytes> Read() const override {
    ++reads;
    return bytes_;
  }
  std::string ContentId() const override { return id_; }
  mutable std::atomic<int> reads{0};  ///< Read calls so far

 private:
  Bytes bytes_;
  std::string id_;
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

/// The output tree on the existing folder `out`, with what its record says,
/// as a run opens it.
inline site::OutputTree OpenTree(const std::string& out, site::FileSystem& fs = site::SystemFileSystem()) {
  const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << out;
  auto record = site::ReadRecord(fd);
  EXPECT_TRUE(record) << record.error().text();
  auto tree = site::OutputTree::Open(fd, out, record ? std::move(*record) : site::RecordState{}, fs);
  EXPECT_TRUE(tree) << tree.error().text();
  return std::move(*tree);
}

/// Every file of `index` by its path below the output folder ("search-index/terms/0.json").
inline std::map<std::string, std::string> IndexFiles(const site::IndexBuilder& index) {
  std::map<std::string, std::string> files;
  const Status ok = index.Write([&](site::SearchPart part, std::string_view name, std::string_view bytes) {
    const site::OutputPath path = site::SearchPartPath("", part, name);
    files[path.folder + "/" + path.name] = std::string(bytes);
    return Status{};
  });
  if (!ok) files["error"] = ok.error().text();
  return files;
}

}  // namespace quillbook::site_test
