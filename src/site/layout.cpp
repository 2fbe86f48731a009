#include "site/layout.hpp"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

#include "site/escape.hpp"
#include "site/layout_values.hpp"

namespace quillbook {
namespace embedded {
extern const std::string_view layout_default_html;
}  // namespace embedded

namespace site {

// ---- The embedded text and its two templates

Result<Templates> Split(std::string_view text) {
  const std::string line = "\n" + std::string(kDefineNode) + "\n";
  const auto at = text.find(line);
  if (at == std::string_view::npos) return Fail("layout: the line " + std::string(kDefineNode) + " is missing");
  Templates t;
  t.page = std::string(text.substr(0, at + 1));
  std::string_view node = text.substr(at + line.size());
  if (!node.empty() && node.back() == '\n') node.remove_suffix(1);
  t.node = std::string(node);
  return t;
}

std::string_view DefaultLayout() { return embedded::layout_default_html; }

std::string IndexPage(std::string_view link) {
  // EscapeURL leaves no quote of either kind, so the single-quoted URL inside
  // the refresh's content stays whole.
  const std::string href = EscapeURL(link);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n  <meta charset=\"UTF-8\">\n"
      "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
      "  <title>Mein Wiki</title>\n  <meta http-equiv=\"refresh\" content=\"0; url='";
  page += href;
  // The feed's link lets a feed reader given the site's address find it.
  page +=
      "'\">\n  <link rel=\"alternate\" type=\"application/atom+xml\" title=\"Letzte \u00C4nderungen\" "
      "href=\"/letzte-aenderungen.xml\">\n  <link rel=\"stylesheet\" href=\"/output.css\">\n</head>\n"
      "<body class=\"bg-gray-100 text-gray-900 font-sans\">\n  <main class=\"p-8\">\n    <p><a href=\"";
  page += href;
  page += "\" class=\"underline\">Zur ersten Seite des Wikis</a></p>\n  </main>\n</body>\n</html>\n";
  return page;
}

// ---- The values the templates see

namespace {

Data Bool(bool b) { return Data(b ? Data::type::bool_true : Data::type::bool_false); }

}  // namespace

std::string_view index(const std::vector<std::string_view>& slice, std::int64_t i) {
  if (i < 0 || static_cast<std::uint64_t>(i) >= slice.size()) return {};
  return slice[static_cast<std::size_t>(i)];
}

Result<kainjow::mustache::object> dict(const std::vector<Data>& values) {
  if (values.size() % 2 != 0) return Fail("error calling dict: odd number of values");
  kainjow::mustache::object map;
  for (std::size_t i = 0; i < values.size(); i += 2) {
    if (!values[i].is_string()) {
      return Fail("error calling dict: key " + std::to_string(i / 2 + 1) + " is not a text");
    }
    map.erase(values[i].string_value());
    map.emplace(values[i].string_value(), values[i + 1]);
  }
  return map;
}

bool IsOpen(const MenuItem& folder, const std::vector<std::string_view>& folders) {
  return index(folders, folder.Level) == folder.Name;
}

std::string_view FolderMarker(bool open) { return open ? "\u25BC" : "\u25B6"; }

std::string_view HiddenClass(bool open) { return open ? "" : " hidden"; }

Data VersionEntry(std::string message, std::string author, std::string date) {
  Data entry;
  entry.set("Message", Data(std::move(message)));
  Data who;
  who.set("Name", Data(std::move(author)));
  entry.set("Author", who);
  entry.set("Date", Data(std::move(date)));
  return entry;
}

Data HistoryEntry(std::string message, std::string author, std::string date, std::string href, bool current) {
  Data entry = VersionEntry(std::move(message), std::move(author), std::move(date));
  entry.set("Href", Data(std::move(href)));
  entry.set("Current", Bool(current));
  return entry;
}

Data OlderNotice(std::string date, std::string latest) {
  Data notice;
  notice.set("Date", Data(std::move(date)));
  notice.set("Latest", Data(std::move(latest)));
  return notice;
}

Data PagerLink(std::string href, std::string name) {
  Data link;
  link.set("Href", Data(std::move(href)));
  link.set("Name", Data(std::move(name)));
  return link;
}

Data PageEntry(std::string name, std::string href, bool current) {
  Data entry;
  entry.set("Page", Bool(true));
  entry.set("Name", Data(std::move(name)));
  entry.set("Href", Data(std::move(href)));
  // Always set: a missing value would be looked up in the enclosing contexts.
  entry.set("Current", Bool(current));
  return entry;
}

Data FolderEntry(FolderFields fields, Data node) {
  Data entry;
  entry.set("Page", Bool(false));
  entry.set("ID", Data(std::move(fields.id)));
  entry.set("ScriptID", Data(std::move(fields.scriptId)));
  entry.set("Text", Data(std::move(fields.text)));
  entry.set("Marker", Data(std::move(fields.marker)));
  entry.set("Hidden", Data(std::move(fields.hidden)));
  entry.set("Node", node);
  return entry;
}

Result<Data> NodeContext(Data menu, Data folder) {
  auto map = dict({Data("Menu"), std::move(menu), Data("Folder"), std::move(folder)});
  if (!map) return Fail(map.error());
  return Data(*map);
}

// ---- The layout cut into pieces

void AppendMarked(std::string& out, const MarkedHtml& m, std::optional<std::size_t> at, std::string_view mark) {
  if (!at || *at >= m.marks.size()) {
    out += m.html;
    return;
  }
  const std::size_t cut = m.marks[*at];
  out.append(m.html, 0, cut);
  out += mark;
  out.append(m.html, cut);
}

std::size_t Count(const std::vector<Piece>& pieces, Slot slot) {
  return static_cast<std::size_t>(
      std::count_if(pieces.begin(), pieces.end(), [slot](const Piece& p) { return p.slot == slot; }));
}

namespace {

// A slot's marker is "\x01", a letter naming the slot, "\x02": layout texts
// hold neither control byte, and escaping keeps all three bytes. 'A' names
// the first slot after None, and so on in order, 'a' the 27th.
constexpr unsigned kSlotCount = static_cast<unsigned>(kLastSlot) + 1;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(kSlotCount - 1 <= kLetters.size(), "every slot has a letter");

std::string Marker(Slot slot) { return std::string{'\x01', kLetters[static_cast<unsigned>(slot) - 1], '\x02'}; }

// The slot a marker letter names; None when it names none.
Slot FromLetter(char c) {
  const auto at = kLetters.find(c);
  if (at == std::string_view::npos || at + 1 >= kSlotCount) return Slot::None;
  return static_cast<Slot>(at + 1);
}

bool HoldsMarkerBytes(std::string_view text) {
  return text.find('\x01') != std::string_view::npos || text.find('\x02') != std::string_view::npos;
}

// Cuts `rendered` at its markers; fails on a slot outside `slots` or on a
// marker byte that is not part of a whole marker.
Result<std::vector<Piece>> CutAtMarkers(std::string_view rendered, std::span<const Slot> slots) {
  std::vector<Piece> out;
  std::string text;
  for (std::size_t i = 0; i < rendered.size();) {
    const char c = rendered[i];
    if (c == '\x02') return Fail("layout: a marker lost its start");
    if (c != '\x01') {
      text.push_back(c);
      ++i;
      continue;
    }
    const Slot slot = i + 2 < rendered.size() && rendered[i + 2] == '\x02' ? FromLetter(rendered[i + 1]) : Slot::None;
    if (slot == Slot::None || std::find(slots.begin(), slots.end(), slot) == slots.end()) {
      return Fail("layout: a value stands where the page renderer cannot place it");
    }
    out.push_back({std::move(text), slot});
    text.clear();
    i += 3;
  }
  out.push_back({std::move(text), Slot::None});
  return out;
}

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
// raw text, so the section's body can be cut on its own.
Data Capture(std::string& body, int& calls, std::string marker) {
  return Data(
      kainjow::mustache::lambda2([&body, &calls, marker](const std::string& text, const kainjow::mustache::renderer&) {
        body = text;
        ++calls;
        return marker;
      }));
}

// A partial that renders only the marker of `slot`.
Data MarkerPartial(Slot slot) {
  const std::string m = Marker(slot);
  return Data(kainjow::mustache::partial([m] { return m; }));
}

Result<std::vector<Piece>> Cut(const std::string& text, const Data& data, std::span<const Slot> slots) {
  auto rendered = RenderWith(text, data);
  if (!rendered) return Fail(rendered.error());
  return CutAtMarkers(*rendered, slots);
}

Result<std::vector<Piece>> Cut(const std::string& text, const Data& data, std::initializer_list<Slot> slots) {
  return Cut(text, data, std::span<const Slot>(slots.begin(), slots.size()));
}

// A mark (the body of a section such as Current) is inserted as it stands, so
// it must render to itself: no values, sections or comments inside.
Status PlainMark(const std::string& body) {
  auto rendered = RenderWith(body, Data());
  if (!rendered) return Fail(rendered.error());
  if (*rendered != body) return Fail("layout: a mark must be plain text");
  return {};
}

// The slot of a section captured `calls` times must stand in `pieces` as often,
// at most once.
Status Once(const std::vector<Piece>& pieces, Slot slot, int calls, std::string_view what) {
  if (calls > 1 || Count(pieces, slot) != static_cast<std::size_t>(calls)) {
    return Fail("layout: " + std::string(what) + " may appear once");
  }
  return {};
}

Status CutEntry(const std::string& historyBody, LayoutPieces& out);

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The code of the script elements `html` consists of (with white space
// between them), in their order, as one file; fails on anything else, which
// that file could not hold, and on a value, which would differ by page.
Result<std::string> ScriptCode(const std::string& html) {
  if (auto rendered = RenderWith(html, Data()); !rendered || *rendered != html) {
    return Fail("layout: the page's scripts must be plain text");
  }
  constexpr std::string_view kOpen = "<script>", kClose = "</script>";
  const std::string_view text = html;
  std::string code =
      "// The scripts of the compact form's pages, written once for the whole\n"
      "// site: each page loads this file where a page of the default form holds\n"
      "// them inline.";
  std::size_t at = 0;
  for (std::size_t open = text.find(kOpen); open != std::string_view::npos; open = text.find(kOpen, at)) {
    const std::size_t start = open + kOpen.size();
    const std::size_t close = text.find(kClose, start);
    if (!Blank(text.substr(at, open - at)) || close == std::string_view::npos) {
      return Fail("layout: the page's scripts must be script elements alone");
    }
    code.append(text.substr(start, close - start));
    at = close + kClose.size();
  }
  if (!Blank(text.substr(at))) return Fail("layout: the page's scripts must be script elements alone");
  while (!code.empty() && (code.back() == ' ' || code.back() == '\n')) code.pop_back();
  code.push_back('\n');
  return code;
}

// The values of the compact page's own slots, by the names the layout gives them.
constexpr std::pair<Slot, std::string_view> kCompactValues[] = {
    {Slot::MenuScript, "MenuScript"}, {Slot::MenuOpen, "MenuOpen"},       {Slot::MenuEntry, "MenuEntry"},
    {Slot::MenuPage, "MenuPage"},     {Slot::HistoryPage, "HistoryPage"}, {Slot::HistoryCurrent, "HistoryCurrent"},
    {Slot::PageScript, "PageScript"},
};
constexpr Slot kDefaultSlots[] = {Slot::Title,   Slot::Author, Slot::Date,      Slot::Content,      Slot::Menu,
                                  Slot::History, Slot::Notice, Slot::Canonical, Slot::NoIndex,      Slot::Prev,
                                  Slot::Next,    Slot::Toc,    Slot::Deleted,   Slot::FirstVersion, Slot::Changes};
constexpr Slot kCompactSlots[] = {Slot::Title,    Slot::Author,      Slot::Date,           Slot::Content,
                                  Slot::Notice,   Slot::MenuScript,  Slot::MenuOpen,       Slot::MenuEntry,
                                  Slot::MenuPage, Slot::HistoryPage, Slot::HistoryCurrent, Slot::Canonical,
                                  Slot::NoIndex,  Slot::Prev,        Slot::Next,           Slot::Toc,
                                  Slot::Deleted,  Slot::PageScript,  Slot::FirstVersion,   Slot::Changes};

// A section that the page shows at most once, captured while the page is cut.
struct OnceSection {
  std::string body;
  int calls = 0;
};

// Cuts `section`'s body with `values` into `slots`, after checking that the
// page holds it at most once.
Status CutSection(const std::vector<Piece>& page, Slot slot, const OnceSection& section, std::string_view what,
                  const Data& values, std::initializer_list<Slot> slots, std::vector<Piece>& out) {
  if (auto st = Once(page, slot, section.calls, what); !st) return st;
  if (section.calls == 0) return {};
  auto cut = Cut(section.body, values, slots);
  if (!cut) return Fail(cut.error());
  out = std::move(*cut);
  return {};
}

// The page's values of both forms beyond the version's own: the section
// NoIndex (a plain mark), the sections Prev and Next (a link each).
Status CutPageLinks(const std::vector<Piece>& page, const OnceSection& noIndex, const OnceSection& prev,
                    const OnceSection& next, const OnceSection& toc, const OnceSection& deleted, LayoutPieces& out) {
  if (auto st = Once(page, Slot::Deleted, deleted.calls, "the notice of a deleted page"); !st) return st;
  if (deleted.calls == 1) {
    OnceSection when;
    Data values;
    values.set("When", Capture(when.body, when.calls, Marker(Slot::DeletedWhen)));
    auto notice = Cut(deleted.body, values, {Slot::DeletedWhen});
    if (!notice) return Fail(notice.error());
    Data date;
    date.set("Date", Data(Marker(Slot::DeletedDate)));
    if (auto st = CutSection(*notice, Slot::DeletedWhen, when, "the date of a deletion", date, {Slot::DeletedDate},
                             out.deletedWhen);
        !st) {
      return st;
    }
    out.deleted = std::move(*notice);
  }
  Data entries;
  entries.set("Entries", Data(Marker(Slot::TocEntries)));
  if (auto st = CutSection(page, Slot::Toc, toc, "the list of sections", entries, {Slot::TocEntries}, out.toc); !st) {
    return st;
  }
  if (auto st = Once(page, Slot::NoIndex, noIndex.calls, "the robots line"); !st) return st;
  if (noIndex.calls == 1) {
    if (auto st = PlainMark(noIndex.body); !st) return st;
    out.noIndex = noIndex.body;
  }
  const Data pager = PagerLink(Marker(Slot::PagerHref), Marker(Slot::PagerName));
  if (auto st = CutSection(page, Slot::Prev, prev, "the link to the page before", pager,
                           {Slot::PagerHref, Slot::PagerName}, out.prev);
      !st) {
    return st;
  }
  return CutSection(page, Slot::Next, next, "the link to the page after", pager, {Slot::PagerHref, Slot::PagerName},
                    out.next);
}

// The panel "Änderungen": the section FirstVersion (a plain mark) and the
// section Changes (the previous version's Href and Date, and Body).
Status CutChanges(const std::vector<Piece>& page, const OnceSection& first, const OnceSection& changes,
                  LayoutPieces& out) {
  if (auto st = Once(page, Slot::FirstVersion, first.calls, "the sentence of a first version"); !st) return st;
  if (first.calls == 1) {
    if (auto st = PlainMark(first.body); !st) return st;
    out.firstVersion = first.body;
  }
  Data values;
  values.set("Href", Data(Marker(Slot::ChangesHref)));
  values.set("Date", Data(Marker(Slot::ChangesDate)));
  values.set("Body", Data(Marker(Slot::ChangesBody)));
  return CutSection(page, Slot::Changes, changes, "the changes of a version", values,
                    {Slot::ChangesHref, Slot::ChangesDate, Slot::ChangesBody}, out.changes);
}

// Which value of the page becomes which slot: Title, HTMLContent,
// Version.Author.Name, Version.Date, the partial "node" (the menu), the
// section File.Versions (the history list, whose body is cut as one entry,
// its section Current as the mark), the section Older (the notice), and in
// both forms Canonical, NoIndex, Prev and Next (CutPageLinks), FirstVersion
// and Changes (CutChanges). The
// page is cut once per form, with Compact false and true; the compact form
// shows neither the menu nor the history list but the values of
// kCompactValues, and the default form none of those. The section
// InlineScripts stands in the default page; in the compact form its scripts
// become the file at PageScript (ScriptCode).
Status CutPage(const Templates& t, bool compact, LayoutPieces& out) {
  std::string historyBody, noticeBody;
  int historyCalls = 0, noticeCalls = 0;
  Data file;
  file.set("Versions", Capture(historyBody, historyCalls, Marker(Slot::History)));
  Data data;
  data.set("Compact", Bool(compact));
  data.set("Older", Capture(noticeBody, noticeCalls, Marker(Slot::Notice)));
  OnceSection noIndex, prev, next, toc, deleted, scripts, first, changes;
  data.set("FirstVersion", Capture(first.body, first.calls, Marker(Slot::FirstVersion)));
  data.set("Changes", Capture(changes.body, changes.calls, Marker(Slot::Changes)));
  data.set("InlineScripts", compact ? Capture(scripts.body, scripts.calls, "") : Bool(true));
  data.set("Deleted", Capture(deleted.body, deleted.calls, Marker(Slot::Deleted)));
  data.set("Toc", Capture(toc.body, toc.calls, Marker(Slot::Toc)));
  data.set("NoIndex", Capture(noIndex.body, noIndex.calls, Marker(Slot::NoIndex)));
  data.set("Prev", Capture(prev.body, prev.calls, Marker(Slot::Prev)));
  data.set("Next", Capture(next.body, next.calls, Marker(Slot::Next)));
  data.set("Canonical", Data(Marker(Slot::Canonical)));
  data.set("Title", Data(Marker(Slot::Title)));
  data.set("HTMLContent", Data(Marker(Slot::Content)));
  data.set("Version", VersionEntry("", Marker(Slot::Author), Marker(Slot::Date)));
  data.set("File", file);
  for (const auto& [slot, name] : kCompactValues) data.set(std::string(name), Data(Marker(slot)));
  auto node = NodeContext(Data(), Data(Data::type::list));
  if (!node) return Fail(node.error());
  data.set("Node", *node);
  data.set("node", MarkerPartial(Slot::Menu));
  auto page = Cut(t.page, data, compact ? std::span<const Slot>(kCompactSlots) : std::span<const Slot>(kDefaultSlots));
  if (!page) return Fail(page.error());
  if (auto st = Once(*page, Slot::History, historyCalls, "the history list"); !st) return st;
  if (auto st = Once(*page, Slot::Notice, noticeCalls, "the notice"); !st) return st;
  if (auto st = CutPageLinks(*page, noIndex, prev, next, toc, deleted, out); !st) return st;
  if (auto st = CutChanges(*page, first, changes, out); !st) return st;
  if (compact) {
    if (historyCalls != 0) return Fail("layout: the compact page lists the history itself");
    if (scripts.calls > 1) return Fail("layout: the page's scripts may appear once");
    if (scripts.calls == 1) {
      auto code = ScriptCode(scripts.body);
      if (!code) return Fail(code.error());
      out.pageScript = std::move(*code);
    }
    out.compactPage = std::move(*page);
    return {};
  }
  out.page = std::move(*page);

  if (noticeCalls == 1) {
    auto notice = Cut(noticeBody, OlderNotice(Marker(Slot::NoticeDate), Marker(Slot::NoticeLatest)),
                      {Slot::NoticeDate, Slot::NoticeLatest});
    if (!notice) return Fail(notice.error());
    out.notice = std::move(*notice);
  }
  if (historyCalls == 0) return {};
  return CutEntry(historyBody, out);
}

// One entry of the history list (the body of File.Versions), its section
// Current as the mark.
Status CutEntry(const std::string& historyBody, LayoutPieces& out) {
  std::string currentBody;
  int currentCalls = 0;
  Data entryData = HistoryEntry(Marker(Slot::EntryMessage), Marker(Slot::EntryAuthor), Marker(Slot::EntryDate),
                                Marker(Slot::EntryHref), false);
  entryData.set("Current", Capture(currentBody, currentCalls, Marker(Slot::EntryCurrent)));
  auto entry = Cut(historyBody, entryData,
                   {Slot::EntryHref, Slot::EntryCurrent, Slot::EntryMessage, Slot::EntryAuthor, Slot::EntryDate});
  if (!entry) return Fail(entry.error());
  if (auto st = Once(*entry, Slot::EntryCurrent, currentCalls, "the mark of an entry"); !st) return st;
  if (auto st = PlainMark(currentBody); !st) return st;
  out.entry = std::move(*entry);
  out.entryCurrent = std::move(currentBody);
  return {};
}

// Which value of "node" becomes which slot: the section Menu.Children (cut
// once as a page item, once as a folder item), and in a folder item the
// partial "node" (its nested list).
Status CutNode(const Templates& t, LayoutPieces& out) {
  std::string body;
  int calls = 0;
  Data menu;
  menu.set("Children", Capture(body, calls, Marker(Slot::Children)));
  Data data;
  data.set("Menu", menu);
  auto around = Cut(t.node, data, {Slot::Children});
  if (!around) return Fail(around.error());
  if (calls != 1 || Count(*around, Slot::Children) != 1) return Fail("layout: node must list Menu.Children once");
  out.nodeAround = std::move(*around);

  std::string currentBody;
  int currentCalls = 0;
  Data pageEntry = PageEntry(Marker(Slot::PageName), Marker(Slot::PageHref));
  pageEntry.set("Current", Capture(currentBody, currentCalls, Marker(Slot::PageCurrent)));
  auto page = Cut(body, pageEntry, {Slot::PageName, Slot::PageHref, Slot::PageCurrent});
  if (!page) return Fail(page.error());
  if (auto st = Once(*page, Slot::PageCurrent, currentCalls, "the mark of a menu entry"); !st) return st;
  if (auto st = PlainMark(currentBody); !st) return st;
  out.nodePage = std::move(*page);
  out.pageCurrent = std::move(currentBody);

  Data folder = FolderEntry({Marker(Slot::FolderId), Marker(Slot::FolderScriptId), Marker(Slot::FolderText),
                             Marker(Slot::FolderMarker), Marker(Slot::FolderHidden)},
                            Data());
  folder.set("node", MarkerPartial(Slot::FolderNode));
  auto folderPieces = Cut(body, folder,
                          {Slot::FolderId, Slot::FolderScriptId, Slot::FolderText, Slot::FolderMarker,
                           Slot::FolderHidden, Slot::FolderNode});
  if (!folderPieces) return Fail(folderPieces.error());
  if (Count(*folderPieces, Slot::FolderNode) > 1) return Fail("layout: a folder may hold one nested list");
  out.nodeFolder = std::move(*folderPieces);
  return {};
}

// The values of every id="..." attribute in the static texts of `pieces`.
void CollectIds(const std::vector<Piece>& pieces, std::vector<std::string>& out) {
  constexpr std::string_view kAttr = " id=\"";
  for (const auto& p : pieces) {
    const std::string_view text = p.text;
    for (std::size_t at = text.find(kAttr); at != std::string_view::npos; at = text.find(kAttr, at + 1)) {
      const std::size_t start = at + kAttr.size();
      const std::size_t end = text.find('"', start);
      if (end == std::string_view::npos) break;
      out.emplace_back(text.substr(start, end - start));
    }
  }
}

}  // namespace

Result<LayoutPieces> CutLayout(const Templates& templates) {
  if (HoldsMarkerBytes(templates.page) || HoldsMarkerBytes(templates.node)) {
    return Fail("layout: the layout holds control bytes 1 or 2");
  }
  LayoutPieces out;
  for (const bool compact : {false, true}) {
    if (auto st = CutPage(templates, compact, out); !st) return Fail(st.error());
  }
  if (auto st = CutNode(templates, out); !st) return Fail(st.error());
  CollectIds(out.page, out.pageIds);
  CollectIds(out.notice, out.pageIds);
  out.pageIds.insert(out.pageIds.end(), std::begin(kTabHashes), std::end(kTabHashes));
  return out;
}

}  // namespace site
}  // namespace quillbook
