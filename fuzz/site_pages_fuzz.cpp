// Fuzzes the site side with outside names and texts: the navigation tree built
// from file names, and whole pages rendered through the embedded layout.
//
// Input: NUL-separated fields, taken in pairs as a file name and a content
// (also used as the commit message and author name); at most 24 files. Names
// are kept only as a content source can give them (no empty, "." or ".."
// element). The contents lose their "<", so only names and header values can
// try to smuggle markup in.
//
// Checked for every page:
// - it renders, and holds exactly as many script elements as a plain page;
// - every link target is a normalised URL (no space, angle bracket, control
//   or non-ASCII byte) and every folder toggle passes a plain identifier;
// - no NUL byte.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "input.hpp"
#include "model/file.hpp"
#include "site/menu.hpp"
#include "site/page_renderer.hpp"

namespace {

bool UsableName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (;;) {
    const auto slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

quillbook::Version MakeVersion(const std::string& text, const std::string& hash) {
  quillbook::Version v;
  v.Author.Name = text.substr(0, 40);
  v.Message = text.substr(0, 80);
  v.Hash = hash;
  v.blob = std::make_shared<quillbook::MemoryBlob>(text);
  return v;
}

std::size_t Count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Script elements of a page whose names and texts are plain.
std::size_t PlainScripts() {
  static const std::size_t count = [] {
    std::vector<quillbook::File> files{{"a/b.md", false, {MakeVersion("---\nplain\n", "h1")}, std::nullopt}};
    auto renderer = quillbook::site::PageRenderer::Create(quillbook::site::GenerateMenu(files));
    QB_CHECK(renderer.has_value());
    auto page = renderer->RenderPage(files[0], 0);
    QB_CHECK(page.has_value());
    return Count(*page, "<script");
  }();
  return count;
}

void CheckAttributes(const std::string& page) {
  for (auto at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
    const auto end = page.find('"', at + 6);
    QB_CHECK(end != std::string::npos);
    for (std::size_t i = at + 6; i < end; ++i) {
      const auto b = static_cast<unsigned char>(page[i]);
      QB_CHECK(b > 0x20 && b < 0x7F && b != '<' && b != '>');
    }
  }
  // Only real attributes: a quote from the content is escaped, so text cannot form one.
  constexpr std::string_view kToggle = "onclick=\"toggleSubtree('";
  for (auto at = page.find(kToggle); at != std::string::npos; at = page.find(kToggle, at + 1)) {
    std::size_t i = at + kToggle.size();
    while (i < page.size() &&
           ((page[i] >= '0' && page[i] <= '9') || (page[i] >= 'a' && page[i] <= 'f') || page[i] == '-'))
      ++i;
    QB_CHECK(page.compare(i, 3, "')\"") == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields = quillbook::fuzz::SplitAtNul(data, size);

  std::vector<quillbook::File> files;
  for (std::size_t i = 0; i + 1 < fields.size() && files.size() < 24; i += 2) {
    if (!UsableName(fields[i])) continue;
    std::string text = fields[i + 1];
    std::erase(text, '<');
    quillbook::File f{fields[i], (fields[i].size() % 5) == 0, {MakeVersion(text, "h" + std::to_string(i))}, {}};
    if (text.size() % 2 == 1) f.Versions.push_back(MakeVersion(text + "---\nmore\n", "g" + std::to_string(i)));
    files.push_back(std::move(f));
  }
  if (files.empty()) return 0;

  const quillbook::site::MenuItem menu = quillbook::site::GenerateMenu(files);
  auto renderer = quillbook::site::PageRenderer::Create(menu);
  QB_CHECK(renderer.has_value());
  const std::size_t scripts = PlainScripts();
  for (const quillbook::File& f : files) {
    if (!f.IsMarkdown()) continue;
    for (std::size_t v = 0; v < f.Versions.size(); ++v) {
      const auto page = renderer->RenderPage(f, v);
      QB_CHECK(page.has_value());
      QB_CHECK(Count(*page, "<script") == scripts);
      QB_CHECK(page->find('\0') == std::string::npos);
      CheckAttributes(*page);
    }
  }
  return 0;
}
