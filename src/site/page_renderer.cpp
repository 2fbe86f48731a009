#include "site/page_renderer.hpp"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "markdown/markdown.hpp"
#include "site/changes_view.hpp"
#include "site/escape.hpp"
#include "site/folder_pages.hpp"
#include "site/input_key.hpp"
#include "site/layout.hpp"
#include "site/lru_cache.hpp"
#include "site/menu_html.hpp"
#include "site/menu_script.hpp"
#include "site/not_found_page.hpp"
#include "site/output_names.hpp"
#include "site/page_head.hpp"
#include "site/plain_pages.hpp"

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
  MenuItem root;  ///< the tree (a copy of the root sharing its children)
  /// The names of the compact form's files; nullptr: the default form.
  const CompactNames* compact = nullptr;
  std::string menuScriptHref;  ///< compact form: the escaped link of the menu's script
  std::string menuPageHref;    ///< compact form: the escaped link of the menu's plain page
  std::string pageScriptHref;  ///< compact form: the escaped link of the page's scripts
  LayoutPieces pieces;         ///< the layout, cut once
  std::size_t pageStatic = 0;  ///< bytes of the page's static texts
  MenuProgram menu;            ///< the menu of `root` for any folder path
  /// Views of pieces.pageIds, the ids the converter leaves to the page.
  std::vector<std::string_view> pageIds;
  /// The menu's page items in menu order, and each one's place by file name.
  std::vector<const MenuItem*> pages;
  std::unordered_map<std::string_view, std::size_t> pageAt;
  /// The folders that have a page, for links to folders.
  markdown::FolderPages folderPages;
  /// Menus of recently used folder paths (GetFolder() texts). Pages reach the
  /// workers in list order, so a few entries serve; each holds a whole menu
  /// (hundreds of KB on large wikis), which bounds the memory they take.
  mutable LruCache<std::string, std::shared_ptr<const MarkedHtml>> menus{8};
  /// History lists of recently used files, by address.
  mutable LruCache<const File*, CachedHistory> histories{256};
  Digest program;  ///< the program's key; zero: pages have no keys
  Digest site;     ///< the key of what every page shares (program, form, menu); zero with `program`
};

std::string SectionEntries(const std::vector<markdown::HeadingEntry>& headings) {
  std::string out;
  std::size_t count = 0;
  for (const auto& h : headings) {
    if (h.level != 2 && h.level != 3) continue;
    ++count;
    // The stylesheet holds only the classes the layout names: "ml-4" is the
    // indent of the menu's folders.
    out += h.level == 3 ? "<li class=\"ml-4\"><a href=\"#" : "<li><a href=\"#";
    out += EscapeURL(h.id);
    out += "\" class=\"hover:underline\">";
    AppendEscapedText(out, h.text);
    out += "</a></li>";
  }
  if (count < 2) out.clear();
  return out;
}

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
  s->pages = PagesInOrder(s->root);
  for (std::size_t i = 0; i < s->pages.size(); ++i) s->pageAt.emplace(s->pages[i]->File->Name, i);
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

// Adds every field of the menu below `root` that a page can show or link.
void AddMenu(KeyHasher& h, const MenuItem& root) {
  std::vector<const MenuItem*> stack{&root};
  while (!stack.empty()) {
    const MenuItem* item = stack.back();
    stack.pop_back();
    h.Add(item->ID).Add(item->Name).Add(item->Text).Add(item->Link).Add(item->File ? item->File->Name : "");
    h.Add(static_cast<std::uint64_t>(item->Level)).Add(static_cast<std::uint64_t>(item->Position));
    h.Add(std::uint64_t{item->Page}).Add(item->Children.size());
    for (auto it = item->Children.rbegin(); it != item->Children.rend(); ++it) stack.push_back(it->get());
  }
}

// The key of what every page of a run shares.
Digest SiteKey(const PageState& s) {
  KeyHasher h;
  h.Add("quillbook pages").Add(s.program).Add(std::uint64_t{s.compact != nullptr});
  h.Add(s.menuScriptHref).Add(s.menuPageHref).Add(s.pageScriptHref);
  AddMenu(h, s.root);
  return h.Finish();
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

// The notice of a deleted file, with the date of its deletion when known.
void AppendDeleted(std::string& out, const PageState& s, const File& file) {
  for (const auto& p : s.pieces.deleted) {
    out += p.text;
    if (p.slot != Slot::DeletedWhen || !file.DeletedAt) continue;
    for (const auto& w : s.pieces.deletedWhen) {
      out += w.text;
      if (w.slot == Slot::DeletedDate) AppendEscapedText(out, file.DeletedAt->Text());
    }
  }
}

// What a page shows of its version, the same in both forms.
struct PageValues {
  std::string title;    ///< the heading (ReadPageHead)
  std::string content;  ///< the converted body
  std::string date;     ///< the version's date text
  bool older = false;   ///< the version is not the latest
  std::string toc;      ///< the entries of "Auf dieser Seite"; empty: fewer than two sections
  /// The version before this one; null on the file's first version.
  const Version* previous = nullptr;
  std::string changes;  ///< what this version changed against `previous` (ChangesHtml)
  /// The file's place among the menu's pages; none for a file the menu lacks.
  std::optional<std::size_t> place;
};

// The values of the page of `file.Versions[versionIndex]`; without
// `withChanges` (the search text alone is wanted) the panel's changes are not
// made.
Result<PageValues> Prepare(const PageState& s, const File& file, std::size_t versionIndex, SearchText* search,
                           bool withChanges = true) {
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
  PageValues v;
  v.title = head.title;
  std::vector<markdown::HeadingEntry> headings;
  auto content = markdown::ToPageHTML(head.body, s.pageIds, kHeadingLinkLabel,
                                      markdown::FolderLinks{&s.folderPages, file.GetFolder()}, &headings);
  if (!content) return Fail(content.error());
  v.toc = SectionEntries(headings);
  v.content = std::move(*content);
  if (versionIndex > 0 && withChanges) {
    // The previous version is read again here rather than handed on from its
    // own page, which another worker may be rendering at the same time.
    v.previous = &file.Versions[versionIndex - 1];
    const auto before = v.previous->Load();
    if (!before) return Fail(before.error());
    auto changes = ChangesHtml(**before, **bytes);
    if (!changes) return Fail(changes.error());
    v.changes = std::move(*changes);
  }
  v.date = version.Date.Text();
  v.older = versionIndex + 1 < file.Versions.size();
  if (const auto at = s.pageAt.find(file.Name); at != s.pageAt.end()) v.place = at->second;
  if (search) {
    search->title = v.title;
    search->text = ExtractText(v.content);
  }
  return v;
}

// The link to the page before or after in menu order.
void AppendPager(std::string& out, const std::vector<Piece>& pieces, const MenuItem& page) {
  for (const auto& p : pieces) {
    out += p.text;
    switch (p.slot) {
      case Slot::PagerHref: out += EscapeURL(page.Link); break;
      case Slot::PagerName: AppendEscapedText(out, page.Name); break;
      default: break;
    }
  }
}

// The panel's text on a version after the first: the previous version's
// link and date, and `changes`.
void AppendChanges(std::string& out, const PageState& s, const File& file, const Version& previous,
                   std::string_view changes) {
  for (const auto& p : s.pieces.changes) {
    out += p.text;
    switch (p.slot) {
      case Slot::ChangesHref: out += EscapeURL(VersionLink(file, previous)); break;
      case Slot::ChangesDate: AppendEscapedText(out, previous.Date.Text()); break;
      case Slot::ChangesBody: out += changes; break;
      default: break;
    }
  }
}

// Appends the value of a slot both forms share; false for any other slot.
bool AppendShared(std::string& out, Slot slot, const PageState& s, const File& file, const Version& version,
                  const PageValues& v) {
  switch (slot) {
    case Slot::Title: AppendEscapedText(out, v.title); return true;
    case Slot::Author: AppendEscapedText(out, version.Author.Name); return true;
    case Slot::Date: AppendEscapedText(out, v.date); return true;
    case Slot::Content: out += v.content; return true;
    case Slot::Notice:
      if (v.older) AppendNotice(out, s, file, v.date);
      return true;
    case Slot::Canonical: out += EscapeURL(LatestPageLink(file)); return true;
    case Slot::Toc:
      if (!v.toc.empty()) {
        for (const auto& p : s.pieces.toc) out += p.text + (p.slot == Slot::TocEntries ? v.toc : std::string());
      }
      return true;
    case Slot::NoIndex:
      if (v.older) out += s.pieces.noIndex;
      return true;
    case Slot::Deleted:
      if (!v.older && file.Deleted) AppendDeleted(out, s, file);
      return true;
    case Slot::Prev:
      if (v.place && *v.place > 0) AppendPager(out, s.pieces.prev, *s.pages[*v.place - 1]);
      return true;
    case Slot::FirstVersion:
      if (!v.previous) out += s.pieces.firstVersion;
      return true;
    case Slot::Changes:
      if (v.previous) AppendChanges(out, s, file, *v.previous, v.changes);
      return true;
    case Slot::Next:
      if (v.place && *v.place + 1 < s.pages.size()) AppendPager(out, s.pieces.next, *s.pages[*v.place + 1]);
      return true;
    default: return false;
  }
}

std::size_t PageSize(const PageState& s, const File& file, const Version& version, const PageValues& v) {
  return s.pageStatic + v.content.size() + v.title.size() + v.date.size() + version.Author.Name.size() +
         (v.older ? 256 + file.Name.size() : 0) + 2 * file.Name.size() + 1024 + v.toc.size() + v.changes.size() +
         (v.previous ? 256 + file.Name.size() : 0);
}

Result<std::string> Assemble(const PageState& s, const File& file, std::size_t versionIndex, const MarkedHtml& menu,
                             const MarkedHtml& history, SearchText* search) {
  auto v = Prepare(s, file, versionIndex, search);
  if (!v) return Fail(v.error());
  const Version& version = file.Versions[versionIndex];
  std::string out;
  out.reserve(PageSize(s, file, version, *v) + menu.html.size() + history.html.size());
  for (const auto& p : s.pieces.page) {
    out += p.text;
    if (AppendShared(out, p.slot, s, file, version, *v)) continue;
    switch (p.slot) {
      case Slot::Menu: AppendMarked(out, menu, s.menu.EntryOf(file.Name), s.pieces.pageCurrent); break;
      case Slot::History: AppendMarked(out, history, versionIndex, s.pieces.entryCurrent); break;
      default: break;
    }
  }
  return out;
}

// The page in the compact form: instead of the menu and the history list,
// the links and numbers by which the page loads them.
// Fills the compact form's sidebar slots (the menu's script and page, the
// page script, the folders open for a page in `folder`); false for any other
// slot.
bool AppendCompactSidebar(std::string& out, Slot slot, const PageState& s, std::string_view folder) {
  switch (slot) {
    case Slot::MenuScript: out += s.menuScriptHref; return true;
    case Slot::MenuPage: out += s.menuPageHref; return true;
    case Slot::PageScript: out += s.pageScriptHref; return true;
    case Slot::MenuOpen: {
      out.push_back('[');
      bool first = true;
      for (const std::size_t key : s.menu.OpenKeys(FolderElements(folder))) {
        if (!first) out.push_back(',');
        first = false;
        out += std::to_string(key);
      }
      out.push_back(']');
      return true;
    }
    default: return false;
  }
}

Result<std::string> AssembleCompact(const PageState& s, const File& file, std::size_t versionIndex,
                                    SearchText* search) {
  auto v = Prepare(s, file, versionIndex, search);
  if (!v) return Fail(v.error());
  const Version& version = file.Versions[versionIndex];
  std::string out;
  out.reserve(PageSize(s, file, version, *v) + 256 + file.Name.size());
  for (const auto& p : s.pieces.compactPage) {
    out += p.text;
    if (AppendShared(out, p.slot, s, file, version, *v)) continue;
    if (AppendCompactSidebar(out, p.slot, s, file.GetFolder())) continue;
    switch (p.slot) {
      case Slot::MenuEntry:
        if (const auto entry = s.menu.EntryOf(file.Name)) out += std::to_string(*entry);
        break;
      case Slot::HistoryPage: out += EscapeURL(HistoryLink(s.compact->History(file))); break;
      case Slot::HistoryCurrent: out += std::to_string(versionIndex); break;
      default: break;
    }
  }
  return out;
}

}  // namespace

Result<PageRenderer> PageRenderer::Create(MenuItem root, const CompactNames* compact, Digest program) {
  auto state = Build(std::move(root));
  if (!state) return Fail(state.error());
  (*state)->compact = compact;
  if (compact) {
    (*state)->menuScriptHref = EscapeURL(TopLink(compact->MenuScript()));
    (*state)->menuPageHref = EscapeURL(TopLink(compact->MenuPage()));
    (*state)->pageScriptHref = EscapeURL(TopLink(compact->PageScript()));
  }
  (*state)->program = program;
  if (program != Digest{}) (*state)->site = SiteKey(**state);
  return PageRenderer(std::move(*state));
}

Digest PageRenderer::FileKey(const File& file) const {
  const PageState& s = *state_;
  if (s.site == Digest{}) return {};
  KeyHasher h;
  h.Add(s.site).Add(file.Name).Add(std::uint64_t{file.Deleted});
  h.Add(file.DeletedAt ? "deleted at " + file.DeletedAt->Text() : std::string());
  h.Add(s.compact ? s.compact->History(file) : std::string());
  h.Add(file.Versions.size());
  for (const Version& v : file.Versions) {
    h.Add(v.Hash).Add(v.Author.Name).Add(v.Date.Text()).Add(v.Message);
    if (!AddContent(h, v)) return {};
  }
  return h.Finish();
}

Digest PageRenderer::PageKey(const Digest& fileKey, std::size_t v) {
  if (fileKey == Digest{}) return {};
  return KeyHasher().Add(fileKey).Add(v).Finish();
}

const Digest& PageRenderer::Program() const { return state_->program; }

Result<SearchText> PageRenderer::SearchTextOf(const File& file, std::size_t versionIndex) const {
  SearchText text;
  if (auto v = Prepare(*state_, file, versionIndex, &text, /*withChanges=*/false); !v) return Fail(v.error());
  return text;
}

PageRenderer::PageRenderer(std::unique_ptr<PageState> state) : state_(std::move(state)) {}
PageRenderer::PageRenderer(PageRenderer&&) noexcept = default;
PageRenderer& PageRenderer::operator=(PageRenderer&&) noexcept = default;
PageRenderer::~PageRenderer() = default;

Result<std::string> PageRenderer::RenderPage(const File& file, std::size_t versionIndex, SearchText* search) const {
  if (state_->compact) return AssembleCompact(*state_, file, versionIndex, search);
  const auto menu = Menu(*state_, file.GetFolder());
  const auto history = History(*state_, file);
  return Assemble(*state_, file, versionIndex, *menu, *history, search);
}

std::shared_ptr<const MarkedHtml> PageRenderer::MenuHTML(std::string_view folder) const {
  return Menu(*state_, folder);
}

std::string PageRenderer::MenuScript() const { return site::MenuScript(state_->menu, state_->pieces.pageCurrent); }

const std::string& PageRenderer::PageScript() const { return state_->pieces.pageScript; }

std::string PageRenderer::MenuPage() const { return PlainMenuPage(state_->menu.RenderAllOpen()); }

std::string PageRenderer::HistoryPage(const File& file) const {
  return PlainHistoryPage(History(*state_, file)->html, EscapeURL(LatestPageLink(file)), file.Name);
}

std::string PageRenderer::NotFoundPage() const {
  const PageState& s = *state_;
  std::string out;
  for (const auto& p : s.compact ? s.pieces.compactPage : s.pieces.page) {
    out += p.text;
    if (AppendCompactSidebar(out, p.slot, s, "")) continue;
    switch (p.slot) {
      case Slot::Title: out += kNotFoundTitle; break;
      case Slot::NoIndex: out += s.pieces.noIndex; break;
      case Slot::Menu: out += Menu(s, "")->html; break;
      default: break;
    }
  }
  return site::NotFoundPage(std::move(out));
}

}  // namespace quillbook::site
