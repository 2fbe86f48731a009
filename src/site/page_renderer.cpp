#include "site/page_renderer.hpp"

#include <utility>

#include "markdown/markdown.hpp"
#include "model/front_matter.hpp"
#include "site/escape.hpp"
#include "site/layout.hpp"
#include "site/lru_cache.hpp"
#include "site/menu_html.hpp"

namespace quillbook::site {

/// Everything a run's pages share; immutable after Build except the caches,
/// which guard themselves.
struct PageState {
  /// The history list of one file, with what identifies the file it was made for.
  struct CachedHistory {
    std::shared_ptr<const std::string> html;  ///< the list entries
    std::string name;                         ///< the file's Name
    const Version* versions = nullptr;        ///< the file's Versions.data()
    std::size_t count = 0;                    ///< the file's Versions.size()
  };
  MenuItem root;                  ///< the tree (a copy of the root sharing its children)
  LayoutPieces pieces;            ///< the layout, cut once
  std::size_t pageStatic = 0;     ///< bytes of the page's static texts
  MenuProgram menu;               ///< the menu of `root` for any folder path
  /// Menus of recently used folder paths (GetFolder() texts). Pages reach the
  /// workers in list order, so a few entries serve; each holds a whole menu
  /// (hundreds of KB on large wikis), which bounds the memory they take.
  mutable LruCache<std::string, std::shared_ptr<const std::string>> menus{16};
  /// History lists of recently used files, by address.
  mutable LruCache<const File*, CachedHistory> histories{256};
};

namespace {

Result<std::unique_ptr<PageState>> Build(MenuItem root) {
  auto templates = Split(DefaultLayout());
  if (!templates) return Fail(templates.error());
  auto cut = CutLayout(*templates);
  if (!cut) return Fail(cut.error());
  auto s = std::make_unique<PageState>();
  s->root = std::move(root);
  s->pieces = std::move(*cut);
  for (const auto& p : s->pieces.page) s->pageStatic += p.text.size();
  s->menu = MenuProgram::Compile(s->root, s->pieces);
  return s;
}

std::string RenderHistory(const PageState& s, const File& file) {
  std::string out;
  for (const auto& v : file.Versions) {
    for (const auto& p : s.pieces.entry) {
      out += p.text;
      switch (p.slot) {
        case Slot::EntryMessage: AppendEscapedText(out, v.Message); break;
        case Slot::EntryAuthor: AppendEscapedText(out, v.Author.Name); break;
        case Slot::EntryDate: AppendEscapedText(out, v.Date.Text()); break;
        default: break;
      }
    }
  }
  return out;
}

std::shared_ptr<const std::string> Menu(const PageState& s, std::string_view folder) {
  std::string key(folder);
  if (auto hit = s.menus.Find(key)) return *hit;
  auto html = std::make_shared<const std::string>(s.menu.Render(FolderElements(folder)));
  s.menus.Put(key, html);
  return html;
}

std::shared_ptr<const std::string> History(const PageState& s, const File& file) {
  if (auto hit = s.histories.Find(&file)) {
    if (hit->name == file.Name && hit->versions == file.Versions.data() && hit->count == file.Versions.size()) {
      return hit->html;
    }
  }
  auto html = std::make_shared<const std::string>(RenderHistory(s, file));
  s.histories.Put(&file, PageState::CachedHistory{html, file.Name, file.Versions.data(), file.Versions.size()});
  return html;
}

Result<std::string> Assemble(const PageState& s, const File& file, std::size_t versionIndex, const std::string& menu,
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
      case Slot::Title: AppendEscapedText(out, title); break;
      case Slot::Author: AppendEscapedText(out, version.Author.Name); break;
      case Slot::Date: AppendEscapedText(out, date); break;
      case Slot::Content: out += *content; break;
      case Slot::Menu: out += menu; break;
      case Slot::History: out += history; break;
      default: break;
    }
  }
  return out;
}

}  // namespace

Result<PageRenderer> PageRenderer::Create(MenuItem root) {
  auto state = Build(std::move(root));
  if (!state) return Fail(state.error());
  return PageRenderer(std::move(*state));
}

PageRenderer::PageRenderer(std::unique_ptr<PageState> state) : state_(std::move(state)) {}
PageRenderer::PageRenderer(PageRenderer&&) noexcept = default;
PageRenderer& PageRenderer::operator=(PageRenderer&&) noexcept = default;
PageRenderer::~PageRenderer() = default;

Result<std::string> PageRenderer::RenderPage(const File& file, std::size_t versionIndex) const {
  const auto menu = Menu(*state_, file.GetFolder());
  const auto history = History(*state_, file);
  return Assemble(*state_, file, versionIndex, *menu, *history);
}

std::shared_ptr<const std::string> PageRenderer::MenuHTML(std::string_view folder) const {
  return Menu(*state_, folder);
}

}  // namespace quillbook::site
