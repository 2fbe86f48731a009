// Identifiers of folder items, derived from the folder's path so that the same
// content gives the same pages on every run.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quillbook::site {

/// The identifier of `name` (bytes): a name-based UUID of the SHA-1 of `name`
/// with the version-4 and RFC 4122 variant bits set, in its 36-character
/// lower-case text form. The same name always gives the same text.
std::string NameUUID(std::string_view name);

/// Hands out identifiers that are unique among those it gave. A folder's
/// identifier is the hash of its path, chained: of its name at the top, else
/// of its parent's identifier, "/" and its name, so each costs its name's
/// length however deep it lies. When an earlier folder already took that
/// text, the hash of the same name followed by a NUL byte and the attempt
/// number (1, 2, ...) is taken instead; names hold no NUL byte, so no folder's
/// own name is one of these. The outcome depends only on the paths and the
/// order they are asked for in.
class FolderIds {
 public:
  using Hash = std::function<std::string(std::string_view)>;
  explicit FolderIds(Hash hash = NameUUID) : hash_(std::move(hash)) {}

  /// The identifier of the folder `element` inside the folder of identifier
  /// `parent` (empty at the top).
  std::string For(std::string_view parent, std::string_view element);

 private:
  Hash hash_;                              ///< the text of one name
  std::unordered_set<std::string> given_;  ///< every identifier handed out
};

}  // namespace quillbook::site
