#include "site/page_renderer.hpp"

#include <utility>
#include <vector>

#include "markdown/markdown.hpp"
#include "site/escape.hpp"
#include "site/folder_pages.hpp"
#include "site/layout.hpp"
#include "site/lru_cache.hpp"
#include "site/menu_html.hpp"
#include "site/output_names.hpp"
#include "site/page_head.hpp"

namespace quillbook::site {

/// Everything a run's pages share; immutable after Build except the caches,
/// which guard themselves.
struct PageState {
  /// The history list of one file, with what identifies the file it was made for.
  struct CachedHistory {
    std::shared_ptr<const MarkedHtml> html;  ///< the list entries, a mark place per version
    std::string name;                        ///< the file's Name
    const Version* versions = nullptr;       ///< the file's Versions.data()
    std::size_t count = 0;                   ///< the file's Versions.size()
  };
  MenuItem root;               ///< the tree (a copy of the root sharing its children)
  LayoutPieces pieces;         ///< the layout, cut once
  std::size_t pageStatic = 0;  ///< bytes of the page's static texts
  MenuProgram menu;            ///< the menu of `root` for any folder path
  /// Views of pieces.pageIds, the ids the converter leaves to the page.
  std::vector<std::string_view> pageIds;
  /// The folders that have a page, for links to folders.
  markdown::FolderPages folderPages;
  /// Menus of recently used folder paths (GetFolder() texts). Pages reach the
  /// workers in list order, so a few entries serve; each holds a whole menu
  /// (hundreds of KB on large wikis), which bounds the memory they take.
  mutable LruCache<std::string, std::shared_ptr<const MarkedHtml>> menus{16};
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
  s->pageIds.assign(s->pieces.pageIds.begin(), s->pieces.pageIds.end());
  s->menu = MenuProgram::Compile(s->root, s->pieces);
  s->folderPages = FolderPagesOf(s->root);
  return s;
}

// The history list of `file`, each entry linking its version's page, with the
// place of each entry's mark (one per version, in order).
MarkedHtml RenderHistory(const PageState& s, const File& file) {
  MarkedHtml out;
  out.marks.reserve(file.Versions.size());
  for (const auto& v : file.Versions) {
    for (const auto& p : s.pieces.entry) {
      out.html += p.text;
      switch (p.slot) {
        case Slot::EntryHref: out.html += EscapeURL(VersionLink(file, v)); break;
        case Slot::EntryCurrent: out.marks.push_back(out.html.size()); break;
        case Slot::EntryMessage: AppendEscapedText(out.html, v.Message); break;
        case Slot::EntryAuthor: AppendEscapedText(out.html, v.Author.Name); break;
        case Slot::EntryDate: AppendEscapedText(out.html, v.Date.Text()); break;
        default: break;
      }
    }
  }
  return out;
}

std::shared_ptr<const MarkedHtml> Menu(const PageState& s, std::string_view folder) {
  std::string key(folder);
  if (auto hit = s.menus.Find(key)) return *hit;
  auto html = std::make_shared<const MarkedHtml>(s.menu.Render(FolderElements(folder)));
  s.menus.Put(key, html);
  return html;
}

std::shared_ptr<const MarkedHtml> History(const PageState& s, const File& file) {
  if (auto hit = s.histories.Find(&file)) {
    if (hit->name == file.Name && hit->versions == file.Versions.data() && hit->count == file.Versions.size()) {
      return hit->html;
    }
  }
  auto html = std::make_shared<const MarkedHtml>(RenderHistory(s, file));
  s.histories.Put(&file, PageState::CachedHistory{html, file.Name, file.Versions.data(), file.Versions.size()});
  return html;
}

// The notice of an older version: its date and the link to the latest page.
void AppendNotice(std::string& out, const PageState& s, const File& file, std::string_view date) {
  for (const auto& p : s.pieces.notice) {
    out += p.text;
    switch (p.slot) {
      case Slot::NoticeDate: AppendEscapedText(out, date); break;
      case Slot::NoticeLatest: out += EscapeURL(LatestPageLink(file)); break;
      default: break;
    }
  }
}

Result<std::string> Assemble(const PageState& s, const File& file, std::size_t versionIndex, const MarkedHtml& menu,
                             const MarkedHtml& history, SearchText* search) {
  if (versionIndex >= file.Versions.size()) {
    return Fail("page: " + file.Name + " has no version " + std::to_string(versionIndex));
  }
  const Version& version = file.Versions[versionIndex];
  // Content that cannot be loaded ends the page with the loader's error; it is
  // never published as an empty page.
  const auto bytes = version.Load();
  if (!bytes) return Fail(bytes.error());
  // The heading follows the version shown. The bytes are read once: the
  // converter gets a view of the part after the header block (and the title
  // heading, when the title came from it).
  const PageHead head = ReadPageHead(**bytes, file.GetName());
  const std::string& title = head.title;
  auto content = markdown::ToPageHTML(head.body, s.pageIds, kHeadingLinkLabel,
                                      markdown::FolderLinks{&s.folderPages, file.GetFolder()});
  if (!content) return Fail(content.error());
  const std::string date = version.Date.Text();
  const bool older = versionIndex + 1 < file.Versions.size();

  std::string out;
  out.reserve(s.pageStatic + menu.html.size() + history.html.size() + content->size() + title.size() + date.size() +
              version.Author.Name.size() + (older ? 256 + file.Name.size() : 0) + 64);
  for (const auto& p : s.pieces.page) {
    out += p.text;
    switch (p.slot) {
      case Slot::Title: AppendEscapedText(out, title); break;
      case Slot::Author: AppendEscapedText(out, version.Author.Name); break;
      case Slot::Date: AppendEscapedText(out, date); break;
      case Slot::Content: out += *content; break;
      case Slot::Menu: AppendMarked(out, menu, s.menu.EntryOf(file.Name), s.pieces.pageCurrent); break;
      case Slot::History: AppendMarked(out, history, versionIndex, s.pieces.entryCurrent); break;
      case Slot::Notice:
        if (older) AppendNotice(out, s, file, date);
        break;
      default: break;
    }
  }
  if (search) {
    search->title = title;
    search->text = ExtractText(*content);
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

Result<std::string> PageRenderer::RenderPage(const File& file, std::size_t versionIndex, SearchText* search) const {
  const auto menu = Menu(*state_, file.GetFolder());
  const auto history = History(*state_, file);
  return Assemble(*state_, file, versionIndex, *menu, *history, search);
}

std::shared_ptr<const MarkedHtml> PageRenderer::MenuHTML(std::string_view folder) const {
  return Menu(*state_, folder);
}

}  // namespace quillbook::site
