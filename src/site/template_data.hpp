// The values the template engine sees when the layout is cut into pieces:
// the node contexts and the list entries.
#pragma once

#include <kainjow/mustache.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "model/file.hpp"
#include "site/layout.hpp"
#include "site/menu.hpp"
#include "util/error.hpp"

namespace quillbook {

namespace layout {

using Data = kainjow::mustache::data;

/// A folder is open when the page's folder element at its depth equals its Name.
bool IsOpen(const MenuItem& folder, const std::vector<std::string_view>& folders);
/// "▼" for an open folder, "▶" for a closed one.
std::string_view FolderMarker(bool open);
/// The class inserted into a folder's nested list: "" when open, " hidden" when closed.
std::string_view HiddenClass(bool open);

/// One entry of the history list (Message, Author.Name, Date).
Data VersionEntry(std::string message, std::string author, std::string date);
/// The values of `version` as the layout sees them; the date as its text.
Data VersionValue(const Version& version);
/// A page item in a node's list; `href` is inserted unescaped, so pass EscapeURL's result.
Data PageEntry(std::string name, std::string href);

/// The values of a folder item in a node's list.
struct FolderFields {
  std::string id;        ///< escaped by the engine
  std::string scriptId;  ///< inserted unescaped: EscapeScriptString's result
  std::string text;      ///< escaped by the engine
  std::string marker;    ///< FolderMarker, escaped by the engine
  std::string hidden;    ///< HiddenClass, escaped by the engine
};
/// A folder item in a node's list; `node` is the context of its nested list.
Data FolderEntry(FolderFields fields, Data node);
/// The node context: dict of "Menu" (the item whose children are listed) and
/// "Folder" (the page's folder elements).
Result<Data> NodeContext(Data menu, Data folder);

}  // namespace layout
}  // namespace quillbook
