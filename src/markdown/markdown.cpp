// Public entry points: Markdown text in, HTML fragment out.
#include "markdown/markdown.hpp"

#include <exception>

#include "markdown/blocks.hpp"
#include "markdown/inlines.hpp"
#include "markdown/node.hpp"
#include "markdown/parser_input.hpp"
#include "markdown/render_html.hpp"

namespace quillbook {

namespace markdown {

void Render(std::string_view input, const Options& options, std::string& out) {
  RenderDocument(input, options, out, Writing::AsParsed);
}

void RenderInPieces(std::string_view input, const Options& options, const HtmlSink& sink, std::size_t piece) {
  std::string out;
  RenderDocument(input, options, out, Writing::AsParsed, &sink, piece);
  if (!out.empty()) sink(out);
}

void RenderDocument(std::string_view input, const Options& options, std::string& out, Writing writing) {
  RenderDocument(input, options, out, writing, nullptr, 0);
}

void RenderDocument(std::string_view input, const Options& options, std::string& out, Writing writing,
                    const std::function<void(std::string_view)>* sink, std::size_t piece) {
  if (input.empty()) return;
  // A byte order mark at the start is not content; NUL bytes stand for U+FFFD.
  std::string replaced;
  input = ParserInput(input, replaced);
  Document doc;
  InlineContext ctx;
  ctx.doc = &doc;
  ctx.options = &options;
  ctx.input_size = input.size();

  // Each block is written as soon as nothing after it can change it, and
  // given back; each leaf's inlines are parsed just before it is written and
  // given back after. Footnote definitions wait for the footnotes section.
  // Pages stay untouched until written; in pieces, only the start of the
  // buffer is used again and again, unless one block's HTML needs more.
  out.reserve(out.size() + 2 * input.size());
  FootnoteNumbers notes(ctx.footnote_definitions);
  HtmlWriter writer(options, out, notes);
  writer.SendTo(sink, piece);
  writer.Stream(doc.root(), ctx);
  if (writing == Writing::AsParsed) {
    ctx.candidates.SetInput(input);
    ctx.definitions_open = true;
    ParseBlocks(input, doc, ctx, [&writer] { writer.WriteReady(); });
    ctx.definitions_open = false;
  } else {
    ParseBlocks(input, doc, ctx);
  }
  writer.WriteReady();
  // The referenced footnotes, numbered before any is written (a later one may
  // refer to an earlier one again, which adds a back-link to it).
  for (std::size_t i = 0; i < notes.order().size(); ++i) {
    Node* def = notes.order()[i];
    ParseInlinesIn(def, ctx);
    notes.NumberIn(def);
  }
  writer.RenderFootnotes(notes.order());
}

Result<std::string> ToPageHTML(std::string_view body, std::span<const std::string_view> reservedIds,
                               std::string_view headingLinkLabel, const FolderLinks& folderLinks,
                               std::vector<HeadingEntry>* headings) {
  std::string out;
  Options options;
  options.md_links_as_html = true;
  options.heading_ids = true;
  options.reserved_ids = reservedIds;
  options.heading_link_label = headingLinkLabel;
  options.headings = headings;
  options.folder_links = folderLinks;
  try {
    Render(body, options, out);
  } catch (const std::exception& e) {
    // The converter reads any input; only running out of memory can stop it.
    return Fail(Error::Wrap(ErrCantParseMarkdownToHTML, e.what()));
  }
  return out;
}

}  // namespace markdown

}  // namespace quillbook
