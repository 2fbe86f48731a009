// Link reference definitions at the start of a paragraph: "[label]: destination 'title'".
#include <string>

#include "markdown/inlines.hpp"
#include "markdown/link_scan.hpp"

namespace quillbook::markdown {
namespace {

/// True when only spaces and tabs stand between `pos` and the line end (or the text end);
/// sets `next` to the start of the following line.
bool AtLineEnd(std::string_view text, std::size_t pos, std::size_t& next) {
  pos = detail::SkipSpaces(text, pos);
  if (pos >= text.size()) {
    next = text.size();
    return true;
  }
  if (text[pos] != '\n') return false;
  next = pos + 1;
  return true;
}

/// Parses one definition at `pos`; on success stores it (unless its label is taken) and
/// returns the start of the line after it; returns 0 when there is none.
std::size_t ParseOneDefinition(std::string_view text, std::size_t pos, InlineContext& ctx, detail::TitleMemo& memo) {
  std::size_t p = detail::SkipSpaces(text, pos);
  std::string_view label;
  if (!detail::ScanLinkLabel(text, p, label, p) || !detail::HasNonSpace(label)) return 0;
  if (p >= text.size() || text[p] != ':') return 0;
  p = detail::SkipSpaceAndNewlines(text, p + 1);
  std::string_view dest;
  std::size_t dest_end = p;
  bool pointy = false;
  if (!detail::ScanLinkDestination(text, p, dest, dest_end, pointy)) return 0;
  if (!pointy && dest.empty()) return 0;
  std::string_view title;
  bool has_title = false;
  std::size_t next = 0;
  std::size_t t = detail::SkipSpaceAndNewlines(text, dest_end);
  std::size_t title_end = t;
  // A title needs white space before it and must end its line.
  if (t != dest_end && detail::ScanLinkTitle(text, t, title, title_end, memo) && AtLineEnd(text, title_end, next)) {
    has_title = true;
  } else if (!AtLineEnd(text, dest_end, next)) {
    return 0;
  }
  std::string key = NormalizeLabel(label);
  if (!key.empty() && !ctx.references.contains(key)) {
    Reference ref;
    ref.url = Unescape(dest);
    if (has_title) ref.title = Unescape(title);
    ctx.references.emplace(std::move(key), std::move(ref));
  }
  return next;
}

}  // namespace

std::size_t ParseReferenceDefinitions(std::string_view text, InlineContext& ctx) {
  detail::TitleMemo memo;
  std::size_t consumed = 0;
  while (consumed < text.size()) {
    std::size_t next = ParseOneDefinition(text, consumed, ctx, memo);
    if (next == 0) break;
    consumed = next;
  }
  return consumed;
}

}  // namespace quillbook::markdown
