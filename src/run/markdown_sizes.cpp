/*
 * Walks the versions of every Markdown file and turns the first one over the bound into an error.
 */
#include "run/markdown_sizes.hpp"

#include "model/markdown_bound.hpp"

namespace quillbook::run {

Status CheckMarkdownSizes(const std::vector<File>& files) {
  for (const File& file : files) {
    if (!file.IsMarkdown()) continue;
    for (const Version& version : file.Versions) {
      // Without a blob or a known size, a version passes.
      if (!version.blob) continue;
      const auto size = version.blob->Size();
      if (size && *size > kMaxMarkdownBytes) return Fail(MarkdownTooLarge(file.Name, version.Hash, *size));
    }
  }
  return {};
}

}  // namespace quillbook::run
