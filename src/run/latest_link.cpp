#include "run/latest_link.hpp"

#include "site/copier.hpp"
#include "site/output_fs.hpp"

namespace quillbook::run {

LatestLink LatestLink::Of(const File& file, const std::string& out) {
  // Joined as plain text: a file at the top of the content gives "<out>//N...".
  const std::string folder = out + "/" + std::string(file.GetFolder()) + "/";
  const std::string& hash = file.Versions.back().Hash;
  if (file.IsMarkdown()) {
    const std::string name(file.GetName());
    return {folder + name + ".html", "./" + name + "_" + hash + ".html"};
  }
  const CopyNames names = CopyNames::Of(file);
  return {folder + names.Link(), "./" + names.Copy(hash)};
}

Status MakeLatestLink(const LatestLink& link) { return output::Symlink(link.target, link.path); }

}  // namespace quillbook::run
