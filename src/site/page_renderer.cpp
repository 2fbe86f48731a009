#include "site/page_renderer.hpp"

#include <cstdio>
#include <utility>

#include "markdown/markdown.hpp"
#include "model/front_matter.hpp"
#include "site/escape.hpp"
#include "site/layout.hpp"
#include "site/layout_functions.hpp"
#include "site/lru_cache.hpp"
#include "site/output_fs.hpp"
#include "site/pieces.hpp"
#include "site/template_data.hpp"

namespace quillbook {
namespace page_detail {

using layout::Data;
using pieces::Piece;

/// One step of the menu program: copy static bytes, or write a folder's
/// open-dependent marker or hidden class.
struct MenuOp {
  enum Kind : unsigned char { kText, kMarker, kHidden };
  Kind kind = kText;
  std::size_t begin = 0;           ///< kText: offset into State::menuText
  std::size_t size = 0;            ///< kText: byte count
  const MenuItem* folder = nullptr;  ///< kMarker, kHidden: the folder whose state decides
};

/// The history list of one file, with what identifies the file it was made for.
struct HistoryEntry {
  std::shared_ptr<const std::string> html;  ///< the list entries
  std::string name;                         ///< the file's Name
  const Version* versions = nullptr;        ///< the file's Versions.data()
  std::size_t count = 0;                    ///< the file's Versions.size()
};

/// Everything a run's pages share; immutable after Build except the caches.
struct State {
  MenuItem root;                    ///< the tree (a copy of the root sharing its children)
  std::vector<Piece> page;          ///< slots: T title, A author, D date, C content, N menu, H history
  std::vector<Piece> entry;         ///< a history entry; slots: m message, a author, d date
  std::size_t pageStatic = 0;       ///< bytes of the page's static texts
  std::string menuText;             ///< static bytes of the menu program
  std::vector<MenuOp> menuOps;      ///< the menu for any folder path
  std::string marker[2];            ///< escaped folder markers: [0] closed, [1] open
  std::string hidden[2];            ///< escaped hidden classes: [0] closed, [1] open
  mutable LruCache<std::string, std::shared_ptr<const std::string>> menus{64};
  mutable LruCache<const File*, HistoryEntry> histories{256};
};

namespace {

// Renders `text` with `data` through the engine, every value escaped as text.
Result<std::string> RenderWith(const std::string& text, const Data& data) {
  kainjow::mustache::mustache tmpl(text);
  if (!tmpl.is_valid()) return Fail("layout: " + tmpl.error_message());
  tmpl.set_custom_escape([](const std::string& s) { return EscapeText(s); });
  std::string out = tmpl.render(data);
  if (!tmpl.is_valid()) return Fail("layout: " + tmpl.error_message());
  return out;
}

// A section value that renders nothing but `marker` and keeps the section's
// raw text, so the section's body can be rendered on its own.
Data Capture(std::string& body, int& calls, std::string marker) {
  return Data(kainjow::mustache::lambda2(
      [&body, &calls, marker](const std::string& text, const kainjow::mustache::renderer&) {
        body = text;
        ++calls;
        return marker;
      }));
}

Data MarkerPartial(char letter) {
  const std::string m = pieces::Marker(letter);
  return Data(kainjow::mustache::partial([m] { return m; }));
}

std::vector<std::string_view> SplitFolder(std::string_view folder) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto slash = folder.find('/');
    parts.push_back(folder.substr(0, slash));
    if (slash == std::string_view::npos) break;
    folder.remove_prefix(slash + 1);
  }
  return parts;
}

// The pieces of the page and of one history entry.
Status BuildPage(const layout::Templates& t, State& s) {
  std::string historyBody;
  int historyCalls = 0;
  Data file;
  file.set("Versions", Capture(historyBody, historyCalls, pieces::Marker('H')));
  Data data;
  data.set("Title", Data(pieces::Marker('T')));
  data.set("HTMLContent", Data(pieces::Marker('C')));
  data.set("Version", layout::VersionEntry("", pieces::Marker('A'), pieces::Marker('D')));
  data.set("File", file);
  auto node = layout::NodeContext(Data(), Data(Data::type::list));
  if (!node) return Fail(node.error());
  data.set("Node", *node);
  data.set("node", MarkerPartial('N'));
  auto page = RenderWith(t.page, data);
  if (!page) return Fail(page.error());
  auto split = pieces::Split(*page, "TADCNH");
  if (!split) return Fail(split.error());
  if (historyCalls > 1 || pieces::Count(*split, 'H') != static_cast<std::size_t>(historyCalls)) {
    return Fail("layout: the history list must appear once");
  }
  s.page = std::move(*split);
  for (const auto& p : s.page) s.pageStatic += p.text.size();
  if (historyCalls == 0) return {};
  auto entry = RenderWith(historyBody, layout::VersionEntry(pieces::Marker('m'), pieces::Marker('a'),
                                                           pieces::Marker('d')));
  if (!entry) return Fail(entry.error());
  auto entryPieces = pieces::Split(*entry, "mad");
  if (!entryPieces) return Fail(entryPieces.error());
  s.entry = std::move(*entryPieces);
  return {};
}

// Node pieces: around the list of children, a page item, a folder item.
struct NodePieces {
  std::vector<Piece> around;  ///< slot L: where the children go
  std::vector<Piece> page;    ///< slots: n name, h href
  std::vector<Piece> folder;  ///< slots: i id, s script id, t text, k marker, x hidden, N nested list
};

Result<NodePieces> BuildNode(const layout::Templates& t) {
  NodePieces n;
  std::string body;
  int calls = 0;
  Data menu;
  menu.set("Children", Capture(body, calls, pieces::Marker('L')));
  Data data;
  data.set("Menu", menu);
  auto around = RenderWith(t.node, data);
  if (!around) return Fail(around.error());
  auto aroundPieces = pieces::Split(*around, "L");
  if (!aroundPieces) return Fail(aroundPieces.error());
  if (calls != 1 || pieces::Count(*aroundPieces, 'L') != 1) return Fail("layout: node must list Menu.Children once");
  n.around = std::move(*aroundPieces);

  auto page = RenderWith(body, layout::PageEntry(pieces::Marker('n'), pieces::Marker('h')));
  if (!page) return Fail(page.error());
  auto pagePieces = pieces::Split(*page, "nh");
  if (!pagePieces) return Fail(pagePieces.error());
  n.page = std::move(*pagePieces);

  Data folder = layout::FolderEntry({pieces::Marker('i'), pieces::Marker('s'), pieces::Marker('t'),
                                     pieces::Marker('k'), pieces::Marker('x')},
                                    Data());
  folder.set("node", MarkerPartial('N'));
  auto folderText = RenderWith(body, folder);
  if (!folderText) return Fail(folderText.error());
  auto folderPieces = pieces::Split(*folderText, "istkxN");
  if (!folderPieces) return Fail(folderPieces.error());
  if (pieces::Count(*folderPieces, 'N') > 1) return Fail("layout: a folder may hold one nested list");
  n.folder = std::move(*folderPieces);
  return n;
}

// Appends static text to the menu program, merging neighbours.
void EmitText(State& s, std::string_view text) {
  if (text.empty()) return;
  if (!s.menuOps.empty() && s.menuOps.back().kind == MenuOp::kText &&
      s.menuOps.back().begin + s.menuOps.back().size == s.menuText.size()) {
    s.menuOps.back().size += text.size();
  } else {
    s.menuOps.push_back({MenuOp::kText, s.menuText.size(), text.size(), nullptr});
  }
  s.menuText += text;
}

// Emits pieces [from, end) of a folder item, stopping after the text before
// slot N; returns the index after N, or pieces.size() when done.
std::size_t EmitFolder(State& s, const std::vector<Piece>& ps, std::size_t from, const MenuItem& folder) {
  for (std::size_t i = from; i < ps.size(); ++i) {
    EmitText(s, ps[i].text);
    switch (ps[i].slot) {
      case 'i': EmitText(s, EscapeText(folder.ID)); break;
      case 's': EmitText(s, EscapeScriptString(folder.ID)); break;
      case 't': EmitText(s, EscapeText(folder.Text)); break;
      case 'k': s.menuOps.push_back({MenuOp::kMarker, 0, 0, &folder}); break;
      case 'x': s.menuOps.push_back({MenuOp::kHidden, 0, 0, &folder}); break;
      case 'N': return i + 1;
      default: break;
    }
  }
  return ps.size();
}

void EmitAround(State& s, const std::vector<Piece>& around, bool before) {
  // around = [prefix L] [suffix]
  if (before) {
    EmitText(s, around.front().text);
  } else {
    for (std::size_t i = 1; i < around.size(); ++i) EmitText(s, around[i].text);
  }
}

// Compiles the whole tree into the menu program, with an explicit stack since
// the folder depth comes from the input.
void BuildMenu(const NodePieces& n, State& s) {
  struct Frame {
    const MenuItem* menu;  ///< the item whose children are being listed
    std::size_t next;      ///< the next child to list
    std::size_t resume;    ///< folder piece to continue with after the nested list of child next-1
  };
  EmitAround(s, n.around, true);
  std::vector<Frame> stack{{&s.root, 0, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.menu->Children.size()) {
      EmitAround(s, n.around, false);
      stack.pop_back();
      if (!stack.empty()) {
        Frame& parent = stack.back();
        EmitFolder(s, n.folder, parent.resume, *parent.menu->Children[parent.next - 1]);
      }
      continue;
    }
    const MenuItem& child = *f.menu->Children[f.next++];
    if (child.Page) {
      for (const auto& p : n.page) {
        EmitText(s, p.text);
        if (p.slot == 'n') EmitText(s, EscapeText(child.Name));
        if (p.slot == 'h') EmitText(s, EscapeURL(child.Link));
      }
      continue;
    }
    const std::size_t resume = EmitFolder(s, n.folder, 0, child);
    if (resume == n.folder.size()) continue;  // a layout without nested lists
    f.resume = resume;
    EmitAround(s, n.around, true);
    stack.push_back({&child, 0, 0});
  }
}

Result<std::unique_ptr<State>> Build(MenuItem root) {
  const std::string_view text = layout::DefaultLayout();
  if (pieces::HoldsMarkerBytes(text)) return Fail("layout: the layout holds control bytes 1 or 2");
  auto templates = layout::Split(text);
  if (!templates) return Fail(templates.error());
  auto s = std::make_unique<State>();
  s->root = std::move(root);
  if (auto st = BuildPage(*templates, *s); !st) return Fail(st.error());
  auto node = BuildNode(*templates);
  if (!node) return Fail(node.error());
  BuildMenu(*node, *s);
  for (const bool open : {false, true}) {
    s->marker[open] = EscapeText(layout::FolderMarker(open));
    s->hidden[open] = EscapeText(layout::HiddenClass(open));
  }
  return s;
}

std::string RenderMenu(const State& s, const std::vector<std::string_view>& folders) {
  std::string out;
  out.reserve(s.menuText.size() + 16 * s.menuOps.size() / 4);
  for (const auto& op : s.menuOps) {
    switch (op.kind) {
      case MenuOp::kText: out.append(s.menuText, op.begin, op.size); break;
      case MenuOp::kMarker: out += s.marker[layout::IsOpen(*op.folder, folders)]; break;
      case MenuOp::kHidden: out += s.hidden[layout::IsOpen(*op.folder, folders)]; break;
    }
  }
  return out;
}

std::string RenderHistory(const State& s, const File& file) {
  std::string out;
  for (const auto& v : file.Versions) {
    for (const auto& p : s.entry) {
      out += p.text;
      switch (p.slot) {
        case 'm': AppendEscapedText(out, v.Message); break;
        case 'a': AppendEscapedText(out, v.Author.Name); break;
        case 'd': AppendEscapedText(out, v.Date.Text()); break;
        default: break;
      }
    }
  }
  return out;
}

std::shared_ptr<const std::string> Menu(const State& s, std::string_view folder) {
  std::string key(folder);
  if (auto hit = s.menus.Find(key)) return *hit;
  auto html = std::make_shared<const std::string>(RenderMenu(s, SplitFolder(folder)));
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
  if (versionIndex >= file.Versions.size()) return Fail("page: " + file.Name + " has no version " + std::to_string(versionIndex));
  const Version& version = file.Versions[versionIndex];
  // Content that cannot be loaded ends the page with the loader's error; it is
  // never published as an empty page.
  const auto bytes = version.Load();
  if (!bytes) return Fail(bytes.error());
  const auto titleHeader = front_matter::FindHeader(**bytes, "title");
  const std::string title(titleHeader ? *titleHeader : file.GetName());
  auto content = GetHTMLContent(version);
  if (!content) return Fail(content.error());
  const std::string date = version.Date.Text();
  std::string out;
  out.reserve(s.pageStatic + menu.size() + history.size() + content->size() + title.size() + date.size() +
              version.Author.Name.size() + 64);
  for (const auto& p : s.page) {
    out += p.text;
    switch (p.slot) {
      case 'T': AppendEscapedText(out, title); break;
      case 'A': AppendEscapedText(out, version.Author.Name); break;
      case 'D': AppendEscapedText(out, date); break;
      case 'C': out += *content; break;
      case 'N': out += menu; break;
      case 'H': out += history; break;
      default: break;
    }
  }
  return out;
}

}  // namespace
}  // namespace page_detail

Result<std::string> FilePages::RenderPage(std::size_t versionIndex) const {
  return page_detail::Assemble(*state_, *file_, versionIndex, *menu_, *history_);
}

Result<PageRenderer> PageRenderer::Create(MenuItem root) {
  auto state = page_detail::Build(std::move(root));
  if (!state) return Fail(state.error());
  return PageRenderer(std::move(*state));
}

PageRenderer::PageRenderer(std::unique_ptr<page_detail::State> state) : state_(std::move(state)) {}
PageRenderer::PageRenderer(PageRenderer&&) noexcept = default;
PageRenderer& PageRenderer::operator=(PageRenderer&&) noexcept = default;
PageRenderer::~PageRenderer() = default;

FilePages PageRenderer::ForFile(const File& file) const {
  FilePages pages;
  pages.state_ = state_.get();
  pages.file_ = &file;
  pages.menu_ = page_detail::Menu(*state_, file.GetFolder());
  pages.history_ = std::make_shared<const std::string>(page_detail::RenderHistory(*state_, file));
  return pages;
}

Result<std::string> PageRenderer::RenderPage(const File& file, std::size_t versionIndex) const {
  const auto menu = page_detail::Menu(*state_, file.GetFolder());
  const auto history = page_detail::History(*state_, file);
  return page_detail::Assemble(*state_, file, versionIndex, *menu, *history);
}

std::shared_ptr<const std::string> PageRenderer::MenuHTML(std::string_view folder) const {
  return page_detail::Menu(*state_, folder);
}

std::string PageFolder(std::string_view outfolder, const File& file) {
  std::string folder(outfolder);
  folder += '/';
  folder += file.GetFolder();
  return folder;
}

std::string PagePath(std::string_view outfolder, const File& file, const Version& version) {
  std::string path = PageFolder(outfolder, file);
  path += '/';
  path += file.GetName();
  path += '_';
  path += version.Hash;
  path += ".html";
  return path;
}

Status GenerateHTMLPageForMarkedown(const File& file, [[maybe_unused]] const MenuItem& menu,
                                    const std::string& outfolder, const PageRenderer& renderer) {
  output::MakeDirs(outfolder);
  if (!file.IsMarkdown()) return Fail(Error::Of(ErrCantRenderNonMarktdownFile));
  const std::string folder = PageFolder(outfolder, file);
  const FilePages pages = renderer.ForFile(file);
  for (std::size_t i = 0; i < file.Versions.size(); ++i) {
    const std::string htmlPath = PagePath(outfolder, file, file.Versions[i]);
    std::fwrite(htmlPath.data(), 1, htmlPath.size(), stdout);
    std::fputc('\n', stdout);
    output::MakeDirs(folder);
    auto page = pages.RenderPage(i);
    if (!page) return Fail(page.error());
    if (auto written = output::WriteFile(htmlPath, *page, 0666); !written) return written;
  }
  return {};
}

}  // namespace quillbook
