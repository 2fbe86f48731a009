// Links and images: the bracket stack, inline destinations, full, collapsed and shortcut
// references, and the cap on how much reference links may expand.
#include <algorithm>
#include <string>

#include "markdown/inline_parser.hpp"

namespace quillbook::markdown::detail {
namespace {

/// Minimum cap on the bytes of destinations and titles that reference links may expand to.
/// A long definition used many times would otherwise make the output grow with the product
/// of its length and the number of uses; past max(input size, this) a reference that would
/// exceed the cap stays literal text (the same rule as cmark's reference map).
constexpr std::size_t kMinExpansionCap = 100000;

}  // namespace

bool InlineParser::HandleOpenBracket(bool image) {
  FlushText(pos_);
  std::size_t len = image ? 2 : 1;
  Node* node = AppendInputText(text_.substr(pos_, len));
  if (!brackets_.empty()) brackets_.back().bracket_after = true;
  Bracket b;
  b.node = node;
  b.prev_delim = last_delim_;
  b.pos = pos_ + len;
  b.image = image;
  brackets_.push_back(b);
  pos_ += len;
  text_start_ = pos_;
  return true;
}

std::string_view InlineParser::Clean(std::string_view raw) {
  if (raw.find_first_of("\\&") == std::string_view::npos) return raw;
  return doc_.Intern(Unescape(raw));
}

// "(" destination, optional title, ")" right after the "]" at `after` - 1.
bool InlineParser::MatchInlineLink(std::size_t after, std::string_view& url, std::string_view& title,
                                   std::size_t& end) {
  const std::size_t n = text_.size();
  if (after >= n || text_[after] != '(') return false;
  std::size_t p = SkipSpaceAndNewlines(text_, after + 1);
  std::string_view dest;
  std::size_t dest_end = p;
  bool pointy = false;
  if (p < n && text_[p] == ')') {
    dest = {};
    dest_end = p;
  } else if (!ScanLinkDestination(text_, p, dest, dest_end, pointy)) {
    return false;
  }
  std::size_t t = SkipSpaceAndNewlines(text_, dest_end);
  std::string_view raw_title;
  std::size_t title_end = t;
  bool has_title = false;
  if (t != dest_end && t < n && text_[t] != ')') {
    if (!ScanLinkTitle(text_, t, raw_title, title_end, title_memo_)) return false;
    has_title = true;
  }
  std::size_t close = SkipSpaceAndNewlines(text_, title_end);
  if (close >= n || text_[close] != ')') return false;
  url = Clean(dest);
  title = has_title ? Clean(raw_title) : std::string_view{};
  end = close + 1;
  return true;
}

const Reference* InlineParser::LookupReference(std::string_view raw_label) {
  if (raw_label.size() > kMaxLabelLength || !HasNonSpace(raw_label)) return nullptr;
  if (ctx_.references.empty() && !ctx_.definitions_open) return nullptr;
  std::string label = NormalizeLabel(raw_label);
  auto it = ctx_.references.find(label);
  if (it == ctx_.references.end()) {
    ctx_.MissLink(label);
    return nullptr;
  }
  const Reference& ref = it->second;
  std::size_t cap = std::max(ctx_.input_size, kMinExpansionCap);
  std::size_t size = ref.url.size() + ref.title.size();
  if (size > cap || ctx_.expanded_bytes > cap - size) return nullptr;
  ctx_.expanded_bytes += size;
  return &ref;
}

bool InlineParser::HandleCloseBracket() {
  if (brackets_.empty()) return false;
  const std::size_t close = pos_;
  const std::size_t after = close + 1;
  Bracket opener = brackets_.back();
  if (!opener.active) {
    brackets_.pop_back();
    BracketGone();
    return false;  // a literal "]"
  }
  std::string_view url;
  std::string_view title;
  std::size_t end = after;
  bool matched = MatchInlineLink(after, url, title, end);
  if (!matched) {
    // A reference: full "[text][label]", collapsed "[text][]" or shortcut "[text]".
    std::string_view label;
    std::size_t label_end = after;
    bool full = ScanLinkLabel(text_, after, label, label_end);
    const Reference* ref = nullptr;
    if (full && HasNonSpace(label)) {
      ref = LookupReference(label);
      end = label_end;
    } else if (!opener.bracket_after) {
      ref = LookupReference(text_.substr(opener.pos, close - opener.pos));
      // "[]" (or brackets around blanks only) after the text make a collapsed reference.
      end = full ? label_end : after;
    }
    if (ref != nullptr) {
      // The definitions outlive the tree: the link refers to their texts.
      url = ref->url;
      title = ref->title;
      matched = true;
    }
  }
  if (!matched) {
    if (extensions_ && MatchFootnoteReference(opener, close)) return true;
    brackets_.pop_back();
    BracketGone();
    return false;  // a literal "]"
  }

  FlushText(close);
  ProcessEmphasis(opener.prev_delim);
  Node* link = doc_.NewNode(opener.image ? NodeType::Image : NodeType::Link);
  link->url = url;
  link->title = title;
  Node* before = CutAtBracket(opener);
  WrapBetween(before, nullptr, link);
  if (before->literal.empty()) before->Unlink();
  brackets_.pop_back();
  // No links inside links: earlier "[" openers can no longer form one.
  if (!opener.image) {
    for (auto it = brackets_.rbegin(); it != brackets_.rend(); ++it) {
      if (it->image) continue;
      if (!it->active) break;  // the ones before were deactivated already
      it->active = false;
    }
  }
  BracketGone();
  pos_ = end;
  text_start_ = pos_;
  return true;
}

}  // namespace quillbook::markdown::detail
