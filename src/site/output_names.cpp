/*
 * Builds the paths and links of the output tree from a file's folder, its name and a version's
 * hash. Paths for the disk go through At or TopPath and keep a name's bytes as they are, while
 * links built from names go through AppendPathForURL, so the two differ for a name such as "a#b".
 * PageName and CopyNames::Copy give the versioned names to paths, links and clash checks alike,
 * which keeps a latest link's target equal to the page or copy it stands for.
 */
#include "site/output_names.hpp"

#include <array>
#include <string>

#include "util/quote.hpp"

namespace quillbook::site {
namespace {

// An empty folder still adds its slash, so "out", "" and "a.html" give "out//a.html". The name is
// moved out last, since the text is built from it first.
OutputPath At(std::string_view out, std::string_view folder, std::string name) {
  OutputPath p;
  p.folder = std::string(folder);
  p.text.reserve(out.size() + folder.size() + name.size() + 2);
  p.text.append(out).append(1, '/').append(folder).append(1, '/').append(name);
  p.name = std::move(name);
  return p;
}

std::string PageName(const File& file, std::string_view hash) {
  std::string name(file.GetName());
  name.append(1, '_').append(hash).append(".html");
  return name;
}

// An unescaped "?" or "#" would end the path part of a URL, and a "%" would start an escape:
// "50%?" becomes "50%25%3f". Slashes pass through, so a whole folder path can be given.
void AppendPathForURL(std::string& out, std::string_view path) {
  for (const char c : path) {
    switch (c) {
      case '%': out += "%25"; break;
      case '?': out += "%3f"; break;
      case '#': out += "%23"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace

// The views own no characters, so the result must not outlive the text they point into.
CopyNames CopyNames::Of(const File& file) {
  const PathParts parts = file.Parts();
  return CopyNames{parts.name, parts.extension, parts.dotted};
}

std::string CopyNames::Copy(std::string_view hash) const {
  std::string out;
  out.reserve(name.size() + hash.size() + extension.size() + 2);
  out.append(name).append("_").append(hash);
  // The flag decides, not an empty extension, so a name that ends in a "." keeps that dot.
  if (dotted) out.append(".").append(extension);
  return out;
}

std::string CopyNames::Link() const {
  std::string out(name);
  if (dotted) out.append(".").append(extension);
  return out;
}

OutputPath PagePath(std::string_view out, const File& file, const Version& version) {
  return At(out, file.GetFolder(), PageName(file, version.Hash));
}

OutputPath CopyPath(std::string_view out, const File& file, const Version& version) {
  return At(out, file.GetFolder(), CopyNames::Of(file).Copy(version.Hash));
}

LatestLink LatestLinkOf(std::string_view out, const File& file) {
  // Calling back() on an empty list is undefined, so callers check for versions first, as
  // TakesTopName does.
  const std::string& hash = file.Versions.back().Hash;
  if (file.IsMarkdown()) {
    std::string name(file.GetName());
    return {At(out, file.GetFolder(), name + ".html"), "./" + PageName(file, hash)};
  }
  const CopyNames names = CopyNames::Of(file);
  return {At(out, file.GetFolder(), names.Link()), "./" + names.Copy(hash)};
}

namespace {

// Attempts 0 and 1 both give the plain name; from 2 on the number goes before the ending, as in
// "menu-2.js".
std::string Numbered(std::string_view stem, unsigned attempt, std::string_view ending) {
  std::string name(stem);
  if (attempt > 1) name.append(1, '-').append(std::to_string(attempt));
  name.append(ending);
  return name;
}

}  // namespace

std::string MenuScriptName(unsigned attempt) { return Numbered("menu", attempt, ".js"); }
std::string MenuPageName(unsigned attempt) { return Numbered("menu", attempt, ".html"); }
std::string PageScriptName(unsigned attempt) { return Numbered("page", attempt, ".js"); }
std::string HistoryName(const File& file, unsigned attempt) {
  return Numbered(std::string(file.GetName()) + "_history", attempt, ".html");
}

// A broad first test: "_history" may stand anywhere in the name, so "a_history_b.html" passes too.
// True means only that a clash is possible.
bool MayBeHistoryName(std::string_view name) {
  return name.ends_with(".html") && name.find("_history") != std::string_view::npos;
}
bool MayBeTopName(std::string_view name) { return name.starts_with("menu") || name.starts_with("page"); }

OutputPath HistoryPath(std::string_view out, const File& file, std::string name) {
  return At(out, file.GetFolder(), std::move(name));
}

std::string HistoryLink(std::string_view name) {
  std::string link = "./";
  AppendPathForURL(link, name);
  return link;
}

std::string TopLink(std::string_view name) {
  std::string link = "/";
  AppendPathForURL(link, name);
  return link;
}

OutputPath StylesheetPath(std::string_view out) { return TopPath(out, kStylesheetFile); }

// Adds a single slash and leaves the folder empty, whereas At with an empty folder would give two.
OutputPath TopPath(std::string_view out, std::string_view name) {
  OutputPath p;
  p.name = std::string(name);
  p.text.append(out).append(1, '/').append(name);
  return p;
}

namespace {

// The folders of the search index's numbered files, by SearchPart (the head has none).
constexpr std::array<std::string_view, 5> kSearchPartFolders{"", "words", "terms", "docs", "pages"};
constexpr std::string_view kSearchHeadFile = "index.json";

}  // namespace

OutputPath SearchPartPath(std::string_view out, SearchPart part, std::string_view name) {
  std::string folder(kSearchFolder);
  if (part == SearchPart::kHead) return At(out, folder, std::string(kSearchHeadFile));
  // The enum's value is the index, so the array must keep the order of SearchPart: kDocs is 3 and
  // selects "docs".
  folder.append(1, '/').append(kSearchPartFolders[static_cast<std::size_t>(part)]);
  return At(out, folder, std::string(name) + ".json");
}

OutputPath SearchPartPath(std::string_view out, SearchPart part, std::size_t number) {
  // The temporary string lives until the call returns, and the result holds its own copy of the
  // digits.
  return SearchPartPath(out, part, std::string_view(std::to_string(number)));
}

bool TakesTopName(const File& file, std::string_view name) {
  const std::string_view folder = file.GetFolder();
  // A file in a folder takes only its first folder element at the top: "menu.js/a/b" takes
  // "menu.js". Without a slash, find gives npos and the whole folder is compared.
  if (!folder.empty()) return folder.substr(0, folder.find('/')) == name;
  if (file.Versions.empty()) return false;
  // Only the entry's name is compared, so the output folder can be left empty.
  if (LatestLinkOf("", file).path.name == name) return true;
  for (const Version& v : file.Versions) {
    const std::string own = file.IsMarkdown() ? PageName(file, v.Hash) : CopyNames::Of(file).Copy(v.Hash);
    if (own == name) return true;
  }
  return false;
}

std::string MenuLink(const File& file) {
  const std::string_view folder = file.GetFolder();
  const std::string_view name = file.GetName();
  std::string link;
  link.reserve(folder.size() + name.size() + 7);
  // The check avoids a link such as "//N.html", which a browser would read as the host "N.html".
  if (!folder.empty()) {
    link.push_back('/');
    AppendPathForURL(link, folder);
  }
  link.push_back('/');
  AppendPathForURL(link, name);
  link.append(".html");
  return link;
}

std::string VersionLink(const File& file, const Version& version) {
  std::string link = "./";
  AppendPathForURL(link, PageName(file, version.Hash));
  return link;
}

std::string LatestPageLink(const File& file) {
  std::string link = "./";
  AppendPathForURL(link, file.GetName());
  link.append(".html");
  return link;
}

std::string LinkFromTop(std::string_view siteLink) {
  std::string link = ".";
  if (!siteLink.starts_with('/')) link.push_back('/');
  link.append(siteLink);
  return link;
}

std::string PageLine(std::string_view path) {
  // Only what the log would escape beyond the quote and the backslash
  // themselves makes the line quoted: non-ASCII letters print as they are.
  return text::IsPrintable(path) ? std::string(path) : text::Quote(path);
}

}  // namespace quillbook::site
