/*
 * Turns the page and node templates into static texts and slots by rendering each with markers in
 * place of values and splitting the output at them. CutLayout runs CutPage, then CutNode, both
 * filling one LayoutPieces. A repeated section takes two passes: the outer render leaves a marker
 * and captures the section's raw body, which is then rendered and cut by itself. The first failure
 * ends the cut and is returned as the error.
 */
#include "site/layout_pieces.hpp"

#include <string>
#include <utility>

#include "site/escape.hpp"
#include "site/template_data.hpp"

namespace quillbook::layout {
namespace {

using pieces::Marker;
using pieces::Slot;

// Renders `text` with `data` through the engine, every value escaped as text.
Result<std::string> RenderWith(const std::string& text, const Data& data) {
  kainjow::mustache::mustache tmpl(text);
  if (!tmpl.is_valid()) return Fail("layout: " + tmpl.error_message());
  // Marker values pass through this escape too, so it must leave them unchanged or the split
  // cannot find them.
  tmpl.set_custom_escape([](const std::string& s) { return EscapeText(s); });
  std::string out = tmpl.render(data);
  if (!tmpl.is_valid()) return Fail("layout: " + tmpl.error_message());
  return out;
}

// A section value that renders nothing but `marker` and keeps the section's
// raw text, so the section's body can be cut on its own.
Data Capture(std::string& body, int& calls, std::string marker) {
  // `body` and `calls` are held by reference and must outlive every render of this value; a second
  // call overwrites `body`, which is why callers check the count.
  return Data(kainjow::mustache::lambda2(
      [&body, &calls, marker](const std::string& text, const kainjow::mustache::renderer&) {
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

Result<std::vector<pieces::Piece>> Cut(const std::string& text, const Data& data, std::initializer_list<Slot> slots) {
  auto rendered = RenderWith(text, data);
  if (!rendered) return Fail(rendered.error());
  return pieces::Split(*rendered, slots);
}

Status CutPage(const Templates& t, LayoutPieces& out) {
  std::string historyBody;
  int historyCalls = 0;
  Data file;
  file.set("Versions", Capture(historyBody, historyCalls, Marker(Slot::History)));
  Data data;
  data.set("Title", Data(Marker(Slot::Title)));
  data.set("HTMLContent", Data(Marker(Slot::Content)));
  data.set("Version", VersionEntry("", Marker(Slot::Author), Marker(Slot::Date)));
  data.set("File", file);
  auto node = NodeContext(Data(), Data(Data::type::list));
  if (!node) return Fail(node.error());
  data.set("Node", *node);
  data.set("node", MarkerPartial(Slot::Menu));
  auto page = Cut(t.page, data, {Slot::Title, Slot::Author, Slot::Date, Slot::Content, Slot::Menu, Slot::History});
  if (!page) return Fail(page.error());
  // Two lists give historyCalls = 2 and fail, since only the last body was kept; no list gives 0
  // calls and 0 slots and passes, leaving `entry` empty.
  if (historyCalls > 1 || pieces::Count(*page, Slot::History) != static_cast<std::size_t>(historyCalls)) {
    return Fail("layout: the history list must appear once");
  }
  out.page = std::move(*page);
  if (historyCalls == 0) return {};
  auto entry = Cut(historyBody, VersionEntry(Marker(Slot::EntryMessage), Marker(Slot::EntryAuthor), Marker(Slot::EntryDate)), {Slot::EntryMessage, Slot::EntryAuthor, Slot::EntryDate});
  if (!entry) return Fail(entry.error());
  out.entry = std::move(*entry);
  return {};
}

Status CutNode(const Templates& t, LayoutPieces& out) {
  std::string body;
  int calls = 0;
  Data menu;
  menu.set("Children", Capture(body, calls, Marker(Slot::Children)));
  Data data;
  data.set("Menu", menu);
  auto around = Cut(t.node, data, {Slot::Children});
  if (!around) return Fail(around.error());
  if (calls != 1 || pieces::Count(*around, Slot::Children) != 1) return Fail("layout: node must list Menu.Children once");
  out.nodeAround = std::move(*around);

  // The captured body is cut twice, here with the values of a page item and below with those of a
  // folder item.
  auto page = Cut(body, PageEntry(Marker(Slot::PageName), Marker(Slot::PageHref)), {Slot::PageName, Slot::PageHref});
  if (!page) return Fail(page.error());
  out.nodePage = std::move(*page);

  Data folder = FolderEntry({Marker(Slot::FolderId), Marker(Slot::FolderScriptId), Marker(Slot::FolderText), Marker(Slot::FolderMarker), Marker(Slot::FolderHidden)}, Data());
  // Ends the recursion: the nested "node" renders as one marker, so the empty context passed to
  // FolderEntry is enough.
  folder.set("node", MarkerPartial(Slot::FolderNode));
  auto folderPieces = Cut(body, folder, {Slot::FolderId, Slot::FolderScriptId, Slot::FolderText, Slot::FolderMarker, Slot::FolderHidden,
                                       Slot::FolderNode});
  if (!folderPieces) return Fail(folderPieces.error());
  // A partial has no call counter, so only the slots are counted; a folder item without a nested
  // list is accepted.
  if (pieces::Count(*folderPieces, Slot::FolderNode) > 1) return Fail("layout: a folder may hold one nested list");
  out.nodeFolder = std::move(*folderPieces);
  return {};
}

}  // namespace

Result<LayoutPieces> CutLayout(const Templates& templates) {
  // Checked before rendering, because afterwards such a byte from the layout could not be told
  // from a marker.
  if (pieces::HoldsMarkerBytes(templates.page) || pieces::HoldsMarkerBytes(templates.node)) {
    return Fail("layout: the layout holds control bytes 1 or 2");
  }
  LayoutPieces out;
  if (auto st = CutPage(templates, out); !st) return Fail(st.error());
  if (auto st = CutNode(templates, out); !st) return Fail(st.error());
  return out;
}

}  // namespace quillbook::layout
