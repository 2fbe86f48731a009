#include "site/publisher.hpp"

#include <cstdio>

#include "site/output_names.hpp"
#include "site/stylesheet.hpp"
#include "util/std_streams.hpp"

namespace quillbook::site {

MadePage Publisher::MakePage(const File& file, std::size_t v, bool stage) const {
  MadePage made;
  auto page = renderer_.RenderPage(file, v);
  if (!page) {
    made.error = std::move(page.error());
    return made;
  }
  if (stage) made.staged = tree_.Stage(*page, 0666);
  if (!made.staged) made.bytes = std::move(*page);
  return made;
}

Status Publisher::WritePage(const File& file, std::size_t v, MadePage&& made) {
  const OutputPath path = PagePath(out_, file, file.Versions[v]);
  // The line comes first, so it is there even when the page fails.
  streams::WritePageLine(PageLine(path.text));
  tree_.MakeFolder(path.folder);
  if (made.error) return Fail(std::move(*made.error));
  if (made.staged) {
    if (tree_.Name(std::move(made.staged), path)) return {};
    // The name cannot be given that way (taken, a folder missing, no /proc):
    // the ordinary write reports as always, with the page rendered again (the
    // same bytes: rendering depends on nothing but its inputs).
    auto page = renderer_.RenderPage(file, v);
    if (!page) return Fail(std::move(page.error()));
    made.bytes = std::move(*page);
  }
  return tree_.WriteFile(path, made.bytes, 0666);
}

Status Publisher::WriteCopy(const File& file, std::size_t v) {
  const Version& version = file.Versions[v];
  tree_.MakeFolder(std::string(file.GetFolder()));
  Status written;
  if (auto bytes = version.Load(); !bytes) {
    written = Fail(std::move(bytes.error()));
  } else {
    written = tree_.WriteFile(CopyPath(out_, file, version), *bytes ? std::string_view(**bytes) : std::string_view(),
                              0644);
  }
  if (!written) return Fail(std::string(kCopyFailed) + ": " + written.error().text());
  return {};
}

Status Publisher::MakeLatestLink(const File& file) {
  const LatestLink link = LatestLinkOf(out_, file);
  return tree_.Symlink(link.target, link.path);
}

Status Publisher::WriteStylesheet() { return tree_.WriteFile(StylesheetPath(out_), OutputCss(), 0644); }

}  // namespace quillbook::site
