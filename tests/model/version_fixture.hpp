// Small builders for versions and files held in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/file.hpp"

namespace quillbook::test {

// Keeps the content in a MemoryBlob, so no repository is needed. The hash is a plain label, not
// computed from the content.
inline Version VersionWith(std::string content, std::string hash = "h") {
  Version v;
  v.Hash = std::move(hash);
  v.blob = std::make_shared<MemoryBlob>(std::move(content));
  return v;
}

inline File FileWith(std::string name, std::vector<std::string> contents) {
  File f;
  f.Name = std::move(name);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    // Hashes count from one: three contents give "h1", "h2" and "h3".
    f.Versions.push_back(VersionWith(std::move(contents[i]), "h" + std::to_string(i + 1)));
  }
  return f;
}

}  // namespace quillbook::test
