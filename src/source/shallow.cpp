#include "source/shallow.hpp"

#include <string_view>

#include "source/file_text.hpp"

namespace quillbook::git {

Result<OidSet> ReadShallow(const std::string& commonDir) {
  // One line of 41 bytes per commit at the history's edge: as many as a
  // packed reference list may hold.
  auto text = ReadFileIfPresent(commonDir + "/shallow", kPackedRefsLimit);
  if (!text) return Fail(text.error());
  OidSet commits;
  if (!*text) return commits;
  std::string_view rest = **text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (git_oid id; ParseOid(line, id)) commits.insert(id);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return commits;
}

}  // namespace quillbook::git
