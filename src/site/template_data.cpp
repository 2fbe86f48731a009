/*
 * Builds the nested mustache values that the layout's templates read by key. Version values extend
 * the plain history entry, and page and folder entries share a "Page" flag. A folder entry carries
 * the context of its own nested list under "Node", which is how the menu tree nests.
 */
#include "site/template_data.hpp"

#include <utility>

#include "site/escape.hpp"
#include "site/layout_functions.hpp"

namespace quillbook::layout {
namespace {

Data Bool(bool b) { return Data(b ? Data::type::bool_true : Data::type::bool_false); }

}  // namespace

bool IsOpen(const MenuItem& folder, const std::vector<std::string_view>& folders) {
  return index(folders, folder.Level) == folder.Name;
}

std::string_view FolderMarker(bool open) { return open ? "\u25BC" : "\u25B6"; }

// The leading space separates the class from a name written before it.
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

// Starts from the same three values as a history entry and adds the hash, so both answer to the
// same keys.
Data VersionValue(const Version& version) {
  Data v = VersionEntry(version.Message, version.Author.Name, version.Date.Text());
  v.set("Hash", Data(version.Hash));
  return v;
}

Data PageEntry(std::string name, std::string href) {
  Data entry;
  // True here and false in FolderEntry, so a template section can tell the two kinds apart within
  // one list.
  entry.set("Page", Bool(true));
  entry.set("Name", Data(std::move(name)));
  entry.set("Href", Data(std::move(href)));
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
  // The arguments alternate between key and value, so each key must stay directly before its
  // value. An error from dict is passed on to the caller.
  auto map = dict({Data("Menu"), std::move(menu), Data("Folder"), std::move(folder)});
  if (!map) return Fail(map.error());
  return Data(*map);
}

}  // namespace quillbook::layout
