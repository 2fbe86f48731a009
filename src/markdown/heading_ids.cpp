#include "markdown/heading_ids.hpp"

#include <utf8proc.h>

#include <algorithm>

#include "markdown/inline_chars.hpp"

namespace quillbook::markdown {

std::string HeadingSlug(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (detail::IsAsciiAlnum(c) || c == '-' || c == '_') out += static_cast<char>(detail::AsciiLower(c));
      if (c == ' ') out += '-';
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                    static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(n);
    switch (utf8proc_category(cp)) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_MN:
      case UTF8PROC_CATEGORY_MC:
      case UTF8PROC_CATEGORY_ME:
      case UTF8PROC_CATEGORY_ND:
      case UTF8PROC_CATEGORY_NL:
      case UTF8PROC_CATEGORY_NO: detail::AppendUtf8(utf8proc_tolower(cp), out); break;
      default: break;
    }
  }
  return out;
}

void AppendHeadingText(const Node* heading, std::string& out) {
  // Iterative walk: inline nesting never reaches the call stack.
  const Node* n = heading->first_child;
  while (n != nullptr) {
    const bool descend = n->type != NodeType::Image && n->first_child != nullptr;
    if (n->type == NodeType::Text || n->type == NodeType::Code) out.append(n->literal);
    if (descend) {
      n = n->first_child;
      continue;
    }
    while (n != heading && n->next == nullptr) n = n->parent;
    if (n == heading) return;
    n = n->next;
  }
}

HeadingIds::HeadingIds(std::span<const std::string_view> reserved) : reserved_(reserved) {}

bool HeadingIds::Taken(const std::string& id) const {
  return std::find(reserved_.begin(), reserved_.end(), id) != reserved_.end() || taken_.contains(id);
}

std::string HeadingIds::Take(std::string slug) {
  if (slug.empty()) return slug;
  if (!Taken(slug)) {
    taken_.insert(slug);
    return slug;
  }
  // Each candidate skipped here is an id that was taken as its own slug or
  // reserved, and the count per slug moves past it for good, so the numbers
  // tried over a whole document stay within the number of headings.
  unsigned& k = next_[slug];
  for (;;) {
    ++k;
    std::string id = slug + '-' + std::to_string(k);
    if (!Taken(id)) {
      taken_.insert(id);
      return id;
    }
  }
}

}  // namespace quillbook::markdown
