// The HTML renderer: writes parsed blocks (inlines parsed) as an HTML fragment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/inlines.hpp"
#include "markdown/heading_ids.hpp"
#include "markdown/node.hpp"
#include "markdown/options.hpp"
#include "markdown/render_html_footnotes.hpp"

namespace quillbook::markdown {

/// Writes one document, block by block. The tree is walked iteratively
/// (enter and exit events driven by parent pointers), so nesting depth never
/// reaches the call stack.
class HtmlWriter {
 public:
  /// Appends to `out`; footnote references are numbered through `notes` as
  /// they are written.
  HtmlWriter(const Options& options, std::string& out, FootnoteNumbers& notes)
      : options_(options), out_(out), start_(out.size()), notes_(notes) {
    if (options.heading_ids) ids_.emplace(options.reserved_ids);
  }

  /// With `ctx`, RenderBlock parses each leaf's inlines (and makes each table
  /// row's cells) as it reaches them, and gives their storage back in ctx.doc
  /// once they are written, so only one leaf's inline nodes exist at a time;
  /// nullptr: the blocks are parsed already.
  void ParseWhileWriting(InlineContext* ctx) { inlines_ = ctx; }
  /// Writes `block` and everything in it, except footnote definitions.
  void RenderBlock(Node* block);
  /// Writes the footnotes section (nothing when `footnotes` is empty); the
  /// references inside them must be numbered already.
  void RenderFootnotes(const std::vector<Node*>& footnotes);

 private:
  bool Enter(Node* n);
  void Exit(Node* n);
  /// Ends the line before a block, except right after a tight description's
  /// "<dd>", which holds its first block directly.
  void Cr() {
    if (out_.size() > start_ && out_.back() != '\n' && out_.size() != bare_start_) out_ += '\n';
  }
  void Put(std::string_view s) { out_.append(s); }
  void PutInt(int v);
  void Break() { Put(options_.xhtml ? "<br />\n" : "<br>\n"); }
  void BackLinks(const Node* def);
  void HeadingStart(const Node* heading);
  static bool TightParagraph(const Node* p);
  void BeginLeaf(Node* n);
  void EndLeaf(Node* n);

  const Options& options_;
  std::string& out_;
  std::size_t start_;                           ///< where this document's output begins in out_
  std::size_t bare_start_ = std::string::npos;  ///< the end of the last tight "<dd>" written
  FootnoteNumbers& notes_;
  const Node* plain_ = nullptr;          ///< the image whose description is being written (plain text only)
  const Node* footnote_ = nullptr;       ///< the footnote being written in the footnotes section
  const Node* backlink_para_ = nullptr;  ///< its last block when that is a paragraph
  InlineContext* inlines_ = nullptr;     ///< see ParseWhileWriting
  Document::Mark row_mark_{};            ///< storage before the table row being written
  Document::Mark leaf_mark_{};           ///< storage before the leaf being written
  std::optional<HeadingIds> ids_;        ///< with heading_ids: the ids given out so far
  std::string heading_id_;               ///< the id of the heading being written (empty: none)
};

}  // namespace quillbook::markdown
