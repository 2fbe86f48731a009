#include "site/layout_pieces.hpp"

#include <string>
#include <utility>

#include "site/escape.hpp"
#include "site/template_data.hpp"

namespace quillbook::layout {
namespace {

using pieces::Marker;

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
  return Data(kainjow::mustache::lambda2(
      [&body, &calls, marker](const std::string& text, const kainjow::mustache::renderer&) {
        body = text;
        ++calls;
        return marker;
      }));
}

// A partial that renders only the marker of `letter`.
Data MarkerPartial(char letter) {
  const std::string m = Marker(letter);
  return Data(kainjow::mustache::partial([m] { return m; }));
}

Result<std::vector<pieces::Piece>> Cut(const std::string& text, const Data& data, std::string_view slots) {
  auto rendered = RenderWith(text, data);
  if (!rendered) return Fail(rendered.error());
  return pieces::Split(*rendered, slots);
}

Status CutPage(const Templates& t, LayoutPieces& out) {
  std::string historyBody;
  int historyCalls = 0;
  Data file;
  file.set("Versions", Capture(historyBody, historyCalls, Marker('H')));
  Data data;
  data.set("Title", Data(Marker('T')));
  data.set("HTMLContent", Data(Marker('C')));
  data.set("Version", VersionEntry("", Marker('A'), Marker('D')));
  data.set("File", file);
  auto node = NodeContext(Data(), Data(Data::type::list));
  if (!node) return Fail(node.error());
  data.set("Node", *node);
  data.set("node", MarkerPartial('N'));
  auto page = Cut(t.page, data, "TADCNH");
  if (!page) return Fail(page.error());
  if (historyCalls > 1 || pieces::Count(*page, 'H') != static_cast<std::size_t>(historyCalls)) {
    return Fail("layout: the history list must appear once");
  }
  out.page = std::move(*page);
  if (historyCalls == 0) return {};
  auto entry = Cut(historyBody, VersionEntry(Marker('m'), Marker('a'), Marker('d')), "mad");
  if (!entry) return Fail(entry.error());
  out.entry = std::move(*entry);
  return {};
}

Status CutNode(const Templates& t, LayoutPieces& out) {
  std::string body;
  int calls = 0;
  Data menu;
  menu.set("Children", Capture(body, calls, Marker('L')));
  Data data;
  data.set("Menu", menu);
  auto around = Cut(t.node, data, "L");
  if (!around) return Fail(around.error());
  if (calls != 1 || pieces::Count(*around, 'L') != 1) return Fail("layout: node must list Menu.Children once");
  out.nodeAround = std::move(*around);

  auto page = Cut(body, PageEntry(Marker('n'), Marker('h')), "nh");
  if (!page) return Fail(page.error());
  out.nodePage = std::move(*page);

  Data folder = FolderEntry({Marker('i'), Marker('s'), Marker('t'), Marker('k'), Marker('x')}, Data());
  folder.set("node", MarkerPartial('N'));
  auto folderPieces = Cut(body, folder, "istkxN");
  if (!folderPieces) return Fail(folderPieces.error());
  if (pieces::Count(*folderPieces, 'N') > 1) return Fail("layout: a folder may hold one nested list");
  out.nodeFolder = std::move(*folderPieces);
  return {};
}

}  // namespace

Result<LayoutPieces> CutLayout(const Templates& templates) {
  if (pieces::HoldsMarkerBytes(templates.page) || pieces::HoldsMarkerBytes(templates.node)) {
    return Fail("layout: the layout holds control bytes 1 or 2");
  }
  LayoutPieces out;
  if (auto st = CutPage(templates, out); !st) return Fail(st.error());
  if (auto st = CutNode(templates, out); !st) return Fail(st.error());
  return out;
}

}  // namespace quillbook::layout
