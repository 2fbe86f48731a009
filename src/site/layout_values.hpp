// The values the layout's templates see, as the template engine holds them.
// Only the layout's own source and the tests' direct rendering include this
// header: the engine is compiled nowhere else.
#pragma once

#include <kainjow/mustache.hpp>

#include <string>
#include <vector>

#include "util/error.hpp"

namespace quillbook::site {

using Data = kainjow::mustache::data;

/// A map built from alternating keys and values (key, value, key, value, ...);
/// a later equal key replaces the earlier entry. Fails when a key is not a
/// text or when the last key has no value.
Result<kainjow::mustache::object> dict(const std::vector<Data>& values);

/// One entry of the history list (Message, Author.Name, Date).
Data VersionEntry(std::string message, std::string author, std::string date);
/// VersionEntry with the entry's link and mark: `href` is inserted unescaped,
/// so pass EscapeURL's result; `current` for the version the page shows.
Data HistoryEntry(std::string message, std::string author, std::string date, std::string href, bool current);
/// The notice of a page that shows an older version: its date and the link to
/// the latest version (`latest` inserted unescaped: EscapeURL's result).
Data OlderNotice(std::string date, std::string latest);
/// The page before or after in menu order: its link (inserted unescaped:
/// EscapeURL's result) and its menu text.
Data PagerLink(std::string href, std::string name);
/// A page item in a node's list; `href` is inserted unescaped, so pass
/// EscapeURL's result; `current` for the entry of the page shown.
Data PageEntry(std::string name, std::string href, bool current = false);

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

}  // namespace quillbook::site
