/*
 * Fills the layout in a single pass of the mustache engine. RenderTemplate turns one page record
 * into a tree of Data values, with the menu converted recursively into nested node contexts, and
 * then renders the page template over that tree with "node" as a partial. Values the layout may
 * have to leave out are mostly set to false, which skips their section, or to an object, which
 * enters it once. Links are escaped while the tree is built; other texts are left to the engine's
 * escape hook. The menu's depth is checked before anything recurses over it, and a failure in a
 * helper ends the rendering with that error.
 */
#include "site/template_oracle.hpp"

#include <utility>

#include "site/changes_view.hpp"
#include "site/escape.hpp"
#include "site/layout.hpp"
#include "site/layout_values.hpp"
#include "site/output_names.hpp"

namespace quillbook::site {
namespace {

Data Bool(bool b) { return Data(b ? Data::type::bool_true : Data::type::bool_false); }

// The values of `version` as the layout sees them; the date as its text.
Data VersionValue(const Version& version) {
  Data v = VersionEntry(version.Message, version.Author.Name, version.Date.Text());
  v.set("Hash", Data(version.Hash));
  return v;
}

Data FolderList(const std::vector<std::string_view>& folders) {
  Data list(Data::type::list);
  for (const auto f : folders) list.push_back(Data(std::string(f)));
  return list;
}

// Depth of the deepest item below `root` (its children count as 1).
int MenuDepth(const MenuItem& root) {
  // An explicit stack instead of recursion, so measuring a very deep menu does not use up the call
  // stack. A root without children gives 0, a root holding a folder with one page gives 2.
  int deepest = 0;
  std::vector<std::pair<const MenuItem*, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [item, depth] = pending.back();
    pending.pop_back();
    if (depth > deepest) deepest = depth;
    for (const auto& child : item->Children) pending.emplace_back(child.get(), depth + 1);
  }
  return deepest;
}

// The item as the "Menu" entry of a node context, with the entries of its
// children. Recursive; callers bound the depth with MenuDepth first.
// `shown` is the name of the file the page shows: its entry is the current one.
Result<Data> MenuValue(const MenuItem& item, const Data& folder, const std::vector<std::string_view>& folders,
                       std::string_view shown) {
  Data children(Data::type::list);
  for (const auto& child : item.Children) {
    // A page is a leaf: its own children are not visited, and its File must be set because the
    // name is read through it.
    if (child->Page) {
      children.push_back(PageEntry(child->Name, EscapeURL(child->Link), child->File->Name == shown));
      continue;
    }
    // Built bottom-up: the child's whole subtree must be finished before it is wrapped in a node
    // context and placed in the folder's entry.
    auto menu = MenuValue(*child, folder, folders, shown);
    if (!menu) return menu;
    auto node = NodeContext(std::move(*menu), folder);
    if (!node) return node;
    const bool open = IsOpen(*child, folders);
    children.push_back(FolderEntry({child->ID, EscapeScriptString(child->ID), child->Text,
                                    std::string(FolderMarker(open)), std::string(HiddenClass(open))},
                                   std::move(*node)));
  }
  Data menu;
  menu.set("ID", Data(item.ID));
  menu.set("Name", Data(item.Name));
  menu.set("Text", Data(item.Text));
  menu.set("Children", children);
  return menu;
}

}  // namespace

Result<std::string> RenderTemplate(const Templates& templates, const htmlTemplateData& page) {
  // Must come before MenuValue, which recurses once per folder level. A depth of 64 still passes,
  // 65 fails.
  if (page.Menu && MenuDepth(*page.Menu) > kMaxTemplateDepth) {
    return Fail("layout: the menu is too deep for the template engine");
  }
  const Data folder = FolderList(page.Folders);
  Data data;
  data.set("HTMLContent", Data(page.HTMLContent));
  data.set("Title", Data(page.Title));
  if (page.TocEntries.empty()) {
    data.set("Toc", Data(Data::type::bool_false));
  } else {
    Data toc;
    toc.set("Entries", Data(page.TocEntries));
    data.set("Toc", toc);
  }
  if (page.File) {
    Data file;
    file.set("Name", Data(page.File->Name));
    Data versions(Data::type::list);
    for (const auto& v : page.File->Versions) {
      Data entry = VersionValue(v);
      entry.set("Href", Data(EscapeURL(VersionLink(*page.File, v))));
      // Compared by address, so page.Version has to point into page.File->Versions; an equal copy
      // would mark no entry as current.
      entry.set("Current", Data(&v == page.Version ? Data::type::bool_true : Data::type::bool_false));
      versions.push_back(entry);
    }
    file.set("Versions", versions);
    data.set("File", file);
    // Of three versions the first two count as older, the last does not. Without a page.Version
    // the page is treated as the latest.
    const bool older = page.Version && !page.File->Versions.empty() && page.Version != &page.File->Versions.back();
    if (older) {
      data.set("Older", OlderNotice(page.Version->Date.Text(), EscapeURL(LatestPageLink(*page.File))));
    } else {
      data.set("Older", Data(Data::type::bool_false));
    }
    data.set("NoIndex", Data(older ? Data::type::bool_true : Data::type::bool_false));
    // The older-version notice takes precedence: a deleted file is announced only on a page that
    // is not showing an older version.
    if (!older && page.File->Deleted) {
      Data deleted;
      if (page.File->DeletedAt) {
        Data when;
        when.set("Date", Data(page.File->DeletedAt->Text()));
        deleted.set("When", when);
      } else {
        deleted.set("When", Data(Data::type::bool_false));
      }
      data.set("Deleted", deleted);
    } else {
      data.set("Deleted", Data(Data::type::bool_false));
    }
    data.set("Canonical", Data(EscapeURL(LatestPageLink(*page.File))));
    // The panel "Änderungen": the first version says so, later ones show
    // what they changed against the version before.
    const Version* previous = nullptr;
    // Starts at 1 because the first version has no predecessor. Showing Versions[2] gives
    // Versions[1]; showing Versions[0] leaves the pointer null. A non-null result also means
    // page.Version matched an element, so it can be dereferenced below.
    for (std::size_t i = 1; i < page.File->Versions.size(); ++i) {
      if (&page.File->Versions[i] == page.Version) previous = &page.File->Versions[i - 1];
    }
    data.set("FirstVersion", Bool(previous == nullptr));
    if (previous) {
      auto body = ChangesHtml(previous->content(), page.Version->content());
      if (!body) return Fail(body.error());
      Data changes;
      changes.set("Href", Data(EscapeURL(VersionLink(*page.File, *previous))));
      changes.set("Date", Data(previous->Date.Text()));
      changes.set("Body", Data(std::move(*body)));
      data.set("Changes", changes);
    } else {
      data.set("Changes", Bool(false));
    }
    // Defaults for the ends of the menu order. With pages A, B, C, page B gets both links, while A
    // keeps Prev false and C keeps Next false.
    data.set("Prev", Data(Data::type::bool_false));
    data.set("Next", Data(Data::type::bool_false));
    if (page.Menu) {
      const auto pages = PagesInOrder(*page.Menu);
      for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->File->Name != page.File->Name) continue;
        if (i > 0) data.set("Prev", PagerLink(EscapeURL(pages[i - 1]->Link), pages[i - 1]->Name));
        if (i + 1 < pages.size()) data.set("Next", PagerLink(EscapeURL(pages[i + 1]->Link), pages[i + 1]->Name));
      }
    }
  }
  if (page.Version) data.set("Version", VersionValue(*page.Version));
  data.set("Folders", folder);
  if (page.Menu) {
    auto menu = MenuValue(*page.Menu, folder, page.Folders, page.File ? std::string_view(page.File->Name) : "");
    if (!menu) return Fail(menu.error());
    // The root gets the same wrapping as each nested folder, so one "node" partial serves every
    // level.
    auto node = NodeContext(std::move(*menu), folder);
    if (!node) return Fail(node.error());
    data.set("Node", *node);
  }
  data.set("Compact", Data(page.Compact ? Data::type::bool_true : Data::type::bool_false));
  data.set("InlineScripts", Data(page.Compact ? Data::type::bool_false : Data::type::bool_true));
  if (page.Compact) {
    data.set("PageScript", Data(page.PageScript));
    data.set("MenuScript", Data(page.MenuScript));
    data.set("MenuOpen", Data(page.MenuOpen));
    data.set("MenuEntry", Data(page.MenuEntry));
    data.set("MenuPage", Data(page.MenuPage));
    data.set("HistoryPage", Data(page.HistoryPage));
    data.set("HistoryCurrent", Data(page.HistoryCurrent));
  }
  // The lambda captures its own copy of the text, so the partial does not refer back to the
  // templates argument.
  const std::string nodeText = templates.node;
  data.set("node", Data(kainjow::mustache::partial([nodeText] { return nodeText; })));

  kainjow::mustache::mustache tmpl(templates.page);
  if (!tmpl.is_valid()) return Fail("layout: " + tmpl.error_message());
  tmpl.set_custom_escape([](const std::string& s) { return EscapeText(s); });
  std::string out = tmpl.render(data);
  // Checked a second time because the partial is parsed only during rendering, so its errors show
  // up after the first check.
  if (!tmpl.is_valid()) return Fail("layout: " + tmpl.error_message());
  return out;
}

}  // namespace quillbook::site
