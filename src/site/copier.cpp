/*
 * Splits a content file's base name around its last dot and uses the parts to name one copy per
 * version and the latest link. Both names come from the same CopyNames, so they agree on where the
 * hash goes.
 */
#include "site/copier.hpp"

#include "site/output_fs.hpp"

namespace quillbook {

// The views point into `file.Name`, so the result must not outlive `file`. Only the last dot
// splits: "a.tar.gz" gives "a.tar" and "gz", and with hash H the copy "a.tar_H.gz".
CopyNames CopyNames::Of(const File& file) {
  const std::string_view path(file.Name);
  const auto slash = path.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view base = path.substr(start);
  const auto dot = base.rfind('.');
  if (dot == std::string_view::npos) return CopyNames{base, {}, false};
  return CopyNames{base.substr(0, dot), base.substr(dot + 1), true};
}

std::string CopyNames::Copy(std::string_view hash) const {
  std::string out;
  out.reserve(name.size() + hash.size() + extension.size() + 2);
  out.append(name).append("_").append(hash);
  if (dotted) out.append(".").append(extension);
  return out;
}

std::string CopyNames::Link() const {
  std::string out(name);
  if (dotted) out.append(".").append(extension);
  return out;
}

Status CreateFilePageAndCopyContent(const File& file, const std::string& outfolder) {
  if (file.IsMarkdown()) return {};
  const CopyNames names = CopyNames::Of(file);
  // Joined as plain text: a file at the top of the content gives "<out>/".
  const std::string folder = outfolder + "/" + std::string(file.GetFolder());
  for (const Version& version : file.Versions) {
    output::MakeDirs(folder);
    auto bytes = version.Load();
    if (!bytes) return Fail(bytes.error());
    const std::string copy = folder + "/" + names.Copy(version.Hash);
    if (auto written = output::WriteFile(copy, **bytes, 0644); !written) return written;
  }
  return {};
}

}  // namespace quillbook
