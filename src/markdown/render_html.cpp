// The HTML renderer. Forms follow the CommonMark reference renderer, with <br> for every line
// end inside block text when hard wraps are on, and HTML (or, on request,
// XHTML) forms of void elements.
#include "markdown/render_html.hpp"

#include <algorithm>
#include <charconv>

#include "markdown/local_links.hpp"
#include "markdown/render_html_escape.hpp"
#include "markdown/render_html_footnotes.hpp"

namespace quillbook::markdown {

// Keeps the last byte in out_ because Cr looks at out_.back() to decide whether a line end is
// needed. Needs at least two bytes to hand over anything, which Send ensures as piece_ is 1 or
// more. With 5000 bytes gathered, 4999 go to the sink and one stays.
void HtmlWriter::SendNow() {
  const std::size_t n = out_.size() - 1;
  (*sink_)(std::string_view(out_).substr(0, n));
  out_.erase(0, n);
  // Adding n here as out_ loses n bytes leaves Position() unchanged, so start_ and bare_start_
  // stay comparable after a hand-over.
  sent_ += n;
}

void HtmlWriter::PutInt(int v) {
  // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room and its
  // error code needs no check.
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Decides whether Enter and Exit leave out the <p> tags; both ask it about the same node, so start
// and end tags match. Tightness is read from the list two levels up, past the item, or from the
// description directly above.
bool HtmlWriter::TightParagraph(const Node* p) {
  const Node* parent = p->parent;
  if (parent == nullptr) return false;
  // A tight description writes its paragraphs bare, but one that follows
  // another paragraph keeps its tags: bare, the two would run together.
  if (parent->type == NodeType::DefinitionDescription) {
    return parent->tight && (p->prev == nullptr || p->prev->type != NodeType::Paragraph);
  }
  const Node* grand = parent->parent;
  return grand != nullptr && grand->type == NodeType::List && grand->tight;
}

// Writes one link per reference to the footnote, as def->ordinal holds their count here. The
// targets must match the ids written for FootnoteReference: the first has no ordinal, so footnote
// 2 with two references gets #fnref:2 and #fnref1:2.
void HtmlWriter::BackLinks(const Node* def) {
  for (int k = 0; k < def->ordinal; ++k) {
    Put("&#160;<a href=\"#fnref");
    if (k > 0) PutInt(k);
    Put(":");
    PutInt(def->number);
    Put("\" class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a>");
  }
}

// The start tag of a heading, with its id when headings carry ids.
void HtmlWriter::HeadingStart(const Node* heading) {
  Put("<h");
  out_ += static_cast<char>('0' + heading->level);
  // Cleared first so that a heading without an id does not inherit the previous one. Exit reads
  // the member again for the self link.
  heading_id_.clear();
  if (ids_) {
    std::string text;
    AppendHeadingText(heading, text);
    heading_id_ = ids_->Take(HeadingSlug(text));
    if (options_.headings != nullptr && !heading_id_.empty()) {
      // The text is moved only here, after the slug has been made from it; the id is copied
      // because the tag below still needs it.
      options_.headings->push_back({heading->level, heading_id_, std::move(text)});
    }
  }
  if (!heading_id_.empty()) {
    Put(" id=\"");
    EscapeHtml(heading_id_, out_);
    out_ += '"';
  }
  out_ += '>';
}

// Returns whether the node's children are to be visited (and Exit called).
bool HtmlWriter::Enter(Node* n) {
  // Inside an image description only text counts: leaves are escaped, breaks become a space, and
  // containers are walked for their children without tags. A footnote reference falls to the
  // default, so it writes nothing there and is not numbered.
  if (plain_ != nullptr) {
    switch (n->type) {
      case NodeType::Text:
      case NodeType::Code:
      case NodeType::HtmlInline: EscapeHtml(n->literal, out_); return false;
      case NodeType::SoftBreak:
      case NodeType::LineBreak: out_ += ' '; return false;
      default: return true;
    }
  }
  switch (n->type) {
    case NodeType::Document: return true;
    case NodeType::BlockQuote:
      Cr();
      Put("<blockquote>\n");
      return true;
    case NodeType::List:
      Cr();
      if (!n->ordered) {
        Put("<ul>\n");
      } else if (n->level != 1) {
        Put("<ol start=\"");
        PutInt(n->level);
        Put("\">\n");
      } else {
        Put("<ol>\n");
      }
      return true;
    case NodeType::Item:
      Cr();
      Put("<li>");
      return true;
    case NodeType::Heading:
      Cr();
      HeadingStart(n);
      return true;
    case NodeType::CodeBlock:
      Cr();
      // For a code block, url holds the info string. Only its first word names the language: "cpp
      // numbered" gives class "language-cpp".
      if (n->url.empty()) {
        Put("<pre><code>");
      } else {
        std::string_view info = n->url;
        std::size_t w = 0;
        while (w < info.size() && info[w] != ' ' && !(info[w] >= '\t' && info[w] <= '\r')) ++w;
        Put("<pre><code class=\"language-");
        EscapeHtml(info.substr(0, w), out_);
        Put("\">");
      }
      EscapeHtml(n->literal, out_);
      Put("</code></pre>\n");
      return false;
    case NodeType::HtmlBlock:
      Cr();
      Put(options_.unsafe ? n->literal : std::string_view("<!-- raw HTML omitted -->"));
      Cr();
      return false;
    case NodeType::ThematicBreak:
      Cr();
      Put(options_.xhtml ? "<hr />\n" : "<hr>\n");
      return false;
    case NodeType::Paragraph:
      if (!TightParagraph(n)) {
        Cr();
        Put("<p>");
      }
      // The checkbox belongs to the item but is written with its first paragraph, so in a loose
      // list it lands inside the <p>. A task of 2 is checked, any other nonzero value unchecked.
      if (n->parent != nullptr && n->parent->type == NodeType::Item && n->parent->task != 0 &&
          n->parent->first_child == n) {
        Put(n->parent->task == 2 ? "<input checked=\"\" disabled=\"\" type=\"checkbox\""
                                 : "<input disabled=\"\" type=\"checkbox\"");
        Put(options_.xhtml ? " /> " : "> ");
      }
      return true;
    case NodeType::Table:
      Cr();
      Put("<table>\n");
      return true;
    case NodeType::TableRow:
      if (n->header) {
        Put("<thead>\n");
      } else if (n->prev != nullptr && n->prev->header) {
        Put("<tbody>\n");
      }
      Put("<tr>\n");
      return true;
    case NodeType::TableCell:
      Put(n->header ? "<th" : "<td");
      switch (n->align) {
        case Alignment::Left: Put(" style=\"text-align:left\""); break;
        case Alignment::Center: Put(" style=\"text-align:center\""); break;
        case Alignment::Right: Put(" style=\"text-align:right\""); break;
        case Alignment::None: break;
      }
      out_ += '>';
      return true;
    case NodeType::FootnoteDefinition: return false;  // written in the footnotes section
    case NodeType::DefinitionList:
      Cr();
      Put("<dl>\n");
      return true;
    case NodeType::DefinitionTerm:
      Cr();
      Put("<dt>");
      return true;
    case NodeType::DefinitionDescription:
      Cr();
      Put(n->tight ? "<dd>" : "<dd>\n");
      // Cr compares against this position, so the first block follows "<dd>" on the same line. As
      // soon as a byte is written, the position has moved on and Cr works as usual.
      if (n->tight) bare_start_ = Position();
      return true;
    case NodeType::Text: EscapeHtml(n->literal, out_); return false;
    case NodeType::SoftBreak:
      if (options_.hard_wraps) {
        Break();
      } else {
        out_ += '\n';
      }
      return false;
    case NodeType::LineBreak: Break(); return false;
    case NodeType::Code:
      Put("<code>");
      EscapeHtml(n->literal, out_);
      Put("</code>");
      return false;
    case NodeType::HtmlInline:
      Put(options_.unsafe ? n->literal : std::string_view("<!-- raw HTML omitted -->"));
      return false;
    case NodeType::Emph: Put("<em>"); return true;
    case NodeType::Strong: Put("<strong>"); return true;
    case NodeType::Strikethrough: Put("<del>"); return true;
    case NodeType::Link:
      Put("<a href=\"");
      // The offset found is that of ".md", and 3 skips it: "guide.md#setup" gives 5, so "guide",
      // ".html" and "#setup" are written.
      if (const std::size_t at = options_.md_links_as_html ? LocalMarkdownSuffix(n->url) : std::string_view::npos;
          at != std::string_view::npos) {
        const std::string_view url = n->url;
        EscapeHref(url.substr(0, at), out_);
        Put(".html");
        EscapeHref(url.substr(at + 3), out_);
      } else if (const auto folder =
                     options_.md_links_as_html ? FindFolderTarget(n->url, options_.folder_links) : std::nullopt) {
        // A folder opens its own page, as a repository's folder shows its README.
        const std::string_view url = n->url;
        // The page goes between the path and any query or fragment. With page "index",
        // "docs#intro" has pathEnd 4 and no final slash, and becomes "docs/index.html#intro".
        EscapeHref(url.substr(0, folder->pathEnd), out_);
        if (!folder->endsInSlash) Put("/");
        EscapeHref(folder->page, out_);
        Put(".html");
        EscapeHref(url.substr(folder->pathEnd), out_);
      } else if (options_.unsafe || !IsDangerousUrl(n->url)) {
        EscapeHref(n->url, out_);
      }
      // The href value is still open here: either the title text closes it and opens its own
      // value, or the "\">" below ends it.
      if (!n->title.empty()) {
        Put("\" title=\"");
        EscapeHtml(n->title, out_);
      }
      Put("\">");
      return true;
    case NodeType::Image:
      Put("<img src=\"");
      if (options_.unsafe || !IsDangerousUrl(n->url)) EscapeHref(n->url, out_);
      Put("\" alt=\"");
      // From here until Exit of this same node, everything visited goes into the open alt value as
      // plain text. An image nested in the description does not replace plain_, as its Enter takes
      // the plain branch above.
      plain_ = n;
      return true;
    case NodeType::FootnoteReference:
      // A reference that gets no number is written back as its source text, such as "[^note]".
      // Number has to run before ordinal and number are used below.
      if (!notes_.Number(n)) {
        Put("[^");
        EscapeHtml(n->label, out_);
        Put("]");
        return false;
      }
      Put("<sup id=\"fnref");
      if (n->ordinal > 0) PutInt(n->ordinal);
      Put(":");
      PutInt(n->number);
      Put("\"><a href=\"#fn:");
      PutInt(n->number);
      Put("\" class=\"footnote-ref\" role=\"doc-noteref\">");
      PutInt(n->number);
      Put("</a></sup>");
      return false;
  }
  return false;
}

void HtmlWriter::Exit(Node* n) {
  // Containers inside an image description wrote no start tag, so they get no end tag; only the
  // image itself passes.
  if (plain_ != nullptr && n != plain_) return;
  switch (n->type) {
    case NodeType::BlockQuote:
      Cr();
      Put("</blockquote>\n");
      break;
    case NodeType::List:
      Cr();
      Put(n->ordered ? "</ol>\n" : "</ul>\n");
      break;
    case NodeType::Item: Put("</li>\n"); break;
    case NodeType::Heading:
      if (!heading_id_.empty() && !options_.heading_link_label.empty() && n->level >= 2 && n->level <= 4) {
        Put("<a class=\"anchor\" href=\"#");
        EscapeHref(heading_id_, out_);
        Put("\" aria-label=\"");
        EscapeHtml(options_.heading_link_label, out_);
        Put("\"></a>");
      }
      heading_id_.clear();
      Put("</h");
      out_ += static_cast<char>('0' + n->level);
      Put(">\n");
      break;
    case NodeType::Paragraph:
      // Written before the end tag so that the back links sit on the footnote's last text line.
      if (n == backlink_para_) BackLinks(footnote_);
      if (!TightParagraph(n)) {
        Put("</p>\n");
      } else if (n->next != nullptr) {
        out_ += '\n';  // a tight paragraph followed by another block
      }
      break;
    case NodeType::Table:
      if (n->first_child != n->last_child) Put("</tbody>\n");
      Put("</table>\n");
      break;
    case NodeType::TableRow:
      Put("</tr>\n");
      if (n->header) Put("</thead>\n");
      break;
    case NodeType::TableCell: Put(n->header ? "</th>\n" : "</td>\n"); break;
    case NodeType::DefinitionList:
      Cr();
      Put("</dl>\n");
      break;
    case NodeType::DefinitionTerm: Put("</dt>\n"); break;
    case NodeType::DefinitionDescription:
      // A tight description keeps "</dd>" on the line of its text, while a loose one starts a new
      // line.
      if (!n->tight) Cr();
      Put("</dd>\n");
      break;
    case NodeType::Emph: Put("</em>"); break;
    case NodeType::Strong: Put("</strong>"); break;
    case NodeType::Strikethrough: Put("</del>"); break;
    case NodeType::Link: Put("</a>"); break;
    case NodeType::Image:
      // Plain mode must end here, or all later nodes would lose their tags. The alt value is still
      // open and is closed by the title or the tag end below.
      plain_ = nullptr;
      if (!n->title.empty()) {
        Put("\" title=\"");
        EscapeHtml(n->title, out_);
      }
      Put(options_.xhtml ? "\" />" : "\">");
      break;
    default: break;
  }
}

// When Enter returns false the node is complete or left out, so neither its children nor Exit may
// follow.
void HtmlWriter::RenderBlock(Node* top) {
  if (!Enter(top)) return;
  RenderChildren(top);
  Exit(top);
}

// Depth-first walk without recursion: down to the first child, else across to the next sibling,
// else up, calling Exit for each parent left. It stops on reaching top without exiting it;
// RenderBlock does that itself. The parent links from every descendant must lead back to top.
void HtmlWriter::RenderChildren(Node* top) {
  Node* n = top->first_child;
  if (n == nullptr) return;
  for (;;) {
    if (Enter(n)) {
      if (n->first_child != nullptr) {
        n = n->first_child;
        continue;
      }
      Exit(n);
    }
    for (;;) {
      if (n->next != nullptr) {
        n = n->next;
        break;
      }
      n = n->parent;
      if (n == top) return;
      Exit(n);
    }
  }
}

void HtmlWriter::RenderFootnotes(const std::vector<Node*>& footnotes) {
  if (footnotes.empty()) return;
  Cr();
  Put("<div class=\"footnotes\" role=\"doc-endnotes\">\n");
  Put(options_.xhtml ? "<hr />\n" : "<hr>\n");
  Put("<ol>\n");
  for (Node* def : footnotes) {
    Put("<li id=\"fn:");
    PutInt(def->number);
    Put("\">\n");
    const Node* last = def->last_child;
    while (last != nullptr && last->type == NodeType::FootnoteDefinition) last = last->prev;
    footnote_ = def;
    // A closing paragraph takes the back links inside it. If the footnote ends in another block,
    // such as a list, or is empty, they are written after its blocks instead.
    backlink_para_ = last != nullptr && last->type == NodeType::Paragraph ? last : nullptr;
    for (Node* b = def->first_child; b != nullptr; b = b->next) RenderBlock(b);
    if (backlink_para_ == nullptr) BackLinks(def);
    backlink_para_ = nullptr;
    footnote_ = nullptr;
    Put("</li>\n");
    // Handing over after each footnote keeps out_ small when there are many; the closing tags
    // below stay in out_ for the caller.
    Send();
  }
  Put("</ol>\n</div>\n");
}

}  // namespace quillbook::markdown
