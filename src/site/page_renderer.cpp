#include "site/page_renderer.hpp"

#include <utility>

#include "markdown/markdown.hpp"
#include "model/front_matter.hpp"
#include "site/escape.hpp"
#include "site/layout.hpp"
#include "site/lru_cache.hpp"
#include "site/menu_html.hpp"

namespace quillbook {
namespace page_detail {

/// The history list of one file, with what identifies the file it was made for.
struct HistoryEntry {
  std::shared_ptr<const std::string> html;  ///< the list entries
  std::string name;                         ///< the file's Name
  const Version* versions = nullptr;        ///< the file's Versions.data()
  std::size_t count = 0;                    ///< the file's Versions.size()
};

/// Everything a run's pages share; immutable after Build except the caches,
/// which guard themselves.
struct State {
  MenuItem root;                  ///< the tree (a copy of the root sharing its children)
  layout::LayoutPieces pieces;    ///< the layout, cut once
  std::size_t pageStatic = 0;     ///< bytes of the page's static texts
  MenuProgram menu;               ///< the menu of `root` for any folder path
  /// Menus of recently used folder paths (GetFolder() texts). Pages reach the
  /// workers in list order, so a few entries serve; each holds a whole menu
  /// (hundreds of KB on large wikis), which bounds the memory they take.
  mutable LruCache<std::string, std::shared_ptr<const std::string>> menus{16};
  /// History lists of recently used files, by address.
  mutable LruCache<const File*, HistoryEntry> histories{256};
};

namespace {

Result<std::unique_ptr<State>> Build(MenuItem root) {
  auto templates = layout::Split(layout::DefaultLayout());
  if (!templates) return Fail(templates.error());
  auto cut = layout::CutLayout(*templates);
  if (!cut) return Fail(cut.error());
  auto s = std::make_unique<State>();
  s->root = std::move(root);
  s->pieces = std::move(*cut);
  for (const auto& p : s->pieces.page) s->pageStatic += p.text.size();
  s->menu = MenuProgram::Compile(s->root, s->pieces);
  return s;
}

std::string RenderHistory(const State& s, const File& file) {
  std::string out;
  for (const auto& v : file.Versions) {
    for (const auto& p : s.pieces.entry) {
      out += p.text;
      switch (p.slot) {
        case layout::Slot::EntryMessage: AppendEscapedText(out, v.Message); break;
        case layout::Slot::EntryAuthor: AppendEscapedText(out, v.Author.Name); break;
        case layout::Slot::EntryDate: AppendEscapedText(out, v.Date.Text()); break;
        default: break;
      }
    }
  }
  return out;
}

std::shared_ptr<const std::string> Menu(const State& s, std::string_view folder) {
  std::string key(folder);
  if (auto hit = s.menus.Find(key)) return *hit;
  auto html = std::make_shared<const std::string>(s.menu.Render(FolderElements(folder)));
  s.menus.Put(key, html);
  return html;
}

std::shared_ptr<const std::string> History(const State& s, const File& file) {
  if (auto hit = s.histories.Find(&file)) {
    if (hit->name == file.Name && hit->versions == file.Versions.data() && hit->count == file.Versions.size()) {
      return hit->html;
    }
  }
  auto html = std::make_shared<const std::string>(RenderHistory(s, file));
  s.histories.Put(&file, HistoryEntry{html, file.Name, file.Versions.data(), file.Versions.size()});
  return html;
}

Result<std::string> Assemble(const State& s, const File& file, std::size_t versionIndex, const std::string& menu,
                             const std::string& history) {
  if (versionIndex >= file.Versions.size()) {
    return Fail("page: " + file.Name + " has no version " + std::to_string(versionIndex));
  }
  const Version& version = file.Versions[versionIndex];
  // Content that cannot be loaded ends the page with the loader's error; it is
  // never published as an empty page.
  const auto bytes = version.Load();
  if (!bytes) return Fail(bytes.error());
  // The heading follows the version shown: its own "title", even when empty.
  // The bytes are read once: the title comes from the header block and the
  // converter gets a view of the body after the first "---".
  const std::string_view text = **bytes;
  const auto titleHeader = front_matter::FindHeader(text, "title");
  const std::string title(titleHeader ? *titleHeader : file.GetName());
  auto content = markdown::ToPageHTML(front_matter::Divide(text).body);
  if (!content) return Fail(content.error());
  const std::string date = version.Date.Text();

  std::string out;
  out.reserve(s.pageStatic + menu.size() + history.size() + content->size() + title.size() + date.size() +
              version.Author.Name.size() + 64);
  for (const auto& p : s.pieces.page) {
    out += p.text;
    switch (p.slot) {
      case layout::Slot::Title: AppendEscapedText(out, title); break;
      case layout::Slot::Author: AppendEscapedText(out, version.Author.Name); break;
      case layout::Slot::Date: AppendEscapedText(out, date); break;
      case layout::Slot::Content: out += *content; break;
      case layout::Slot::Menu: out += menu; break;
      case layout::Slot::History: out += history; break;
      default: break;
    }
  }
  return out;
}

}  // namespace
}  // namespace page_detail

Result<PageRenderer> PageRenderer::Create(MenuItem root) {
  auto state = page_detail::Build(std::move(root));
  if (!state) return Fail(state.error());
  return PageRenderer(std::move(*state));
}

PageRenderer::PageRenderer(std::unique_ptr<page_detail::State> state) : state_(std::move(state)) {}
PageRenderer::PageRenderer(PageRenderer&&) noexcept = default;
PageRenderer& PageRenderer::operator=(PageRenderer&&) noexcept = default;
PageRenderer::~PageRenderer() = default;

Result<std::string> PageRenderer::RenderPage(const File& file, std::size_t versionIndex) const {
  const auto menu = page_detail::Menu(*state_, file.GetFolder());
  const auto history = page_detail::History(*state_, file);
  return page_detail::Assemble(*state_, file, versionIndex, *menu, *history);
}

std::shared_ptr<const std::string> PageRenderer::MenuHTML(std::string_view folder) const {
  return page_detail::Menu(*state_, folder);
}

}  // namespace quillbook
