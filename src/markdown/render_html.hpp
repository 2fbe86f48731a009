// The HTML renderer: writes parsed blocks (inlines parsed) as an HTML fragment.
#pragma once

#include <functional>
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

/// How RenderDocument writes: as the block parser goes (what Render does),
/// or only once the whole block tree is built. The bytes are the same.
enum class Writing { AsParsed, WholeTree };

/// Render with the given way of writing.
void RenderDocument(std::string_view input, const Options& options, std::string& out, Writing writing);

/// Render or RenderInPieces: with a `sink`, the output is handed over in
/// pieces of `piece` bytes or more as it is written and `out` holds only the
/// rest at the end.
void RenderDocument(std::string_view input, const Options& options, std::string& out, Writing writing,
                    const std::function<void(std::string_view)>* sink, std::size_t piece);

/// Writes one document, block by block. The tree is walked iteratively
/// (enter and exit events driven by parent pointers), so nesting depth never
/// reaches the call stack.
class HtmlWriter : private InlinePieces {
 public:
  /// Appends to `out`; footnote references are numbered through `notes` as
  /// they are written.
  HtmlWriter(const Options& options, std::string& out, FootnoteNumbers& notes)
      : options_(options), out_(out), start_(out.size()), notes_(notes) {
    if (options.heading_ids) ids_.emplace(options.reserved_ids);
  }

  /// Writes the document under `root` as the block parser builds it (with
  /// `ctx`, whose `doc` owns the tree): each call of WriteReady writes what
  /// can no longer change. Leaves are parsed (ParseInlinesIn) just before they
  /// are written and given back right after, and blocks once written are
  /// given back to the document, so neither the whole block tree nor more
  /// than one leaf's inline nodes need exist at once.
  void Stream(Node* root, InlineContext& ctx) {
    stream_ = &ctx;
    at_ = root;
  }
  /// Hands what is written to `sink` whenever more than `piece` bytes have
  /// gathered in `out` after a block (at least 1), all but the last byte (which the next
  /// line end depends on); `out` then holds only what is not handed over.
  void SendTo(const std::function<void(std::string_view)>* sink, std::size_t piece) {
    sink_ = sink;
    piece_ = piece > 0 ? piece : 1;
  }
  /// Writes every block of the streamed document, in order, up to the first
  /// one that may still change: one the parser has open, a paragraph of a
  /// list whose tightness is not known yet, a last paragraph or definition
  /// list that a definition line may still take, or a leaf whose parse missed
  /// a definition while ctx.definitions_open. Once the parser is done (no
  /// block open, definitions closed) it writes everything but the footnote
  /// definitions. See render_html_stream.cpp.
  void WriteReady();
  /// Writes `block` and everything in it, except footnote definitions; its
  /// inlines must be parsed.
  void RenderBlock(Node* block);
  /// Writes what is in `top`, not `top` itself.
  void RenderChildren(Node* top);
  /// Writes the footnotes section (nothing when `footnotes` is empty); the
  /// references inside them must be numbered already.
  void RenderFootnotes(const std::vector<Node*>& footnotes);

 private:
  bool Enter(Node* n);
  void Exit(Node* n);
  /// Ends the line before a block, except right after a tight description's
  /// "<dd>", which holds its first block directly.
  void Cr() {
    const std::size_t at = Position();
    if (at > start_ && out_.back() != '\n' && at != bare_start_) out_ += '\n';
  }
  /// The bytes written so far, handed over or not.
  std::size_t Position() const { return sent_ + out_.size(); }
  /// See SendTo.
  void Send() {
    if (sink_ != nullptr && out_.size() > piece_) SendNow();
  }
  void SendNow();
  void Put(std::string_view s) { out_.append(s); }
  void PutInt(int v);
  void Break() { Put(options_.xhtml ? "<br />\n" : "<br>\n"); }
  void BackLinks(const Node* def);
  void HeadingStart(const Node* heading);
  static bool TightParagraph(const Node* p);
  // Writing while the block parser runs (render_html_stream.cpp).
  static bool Ready(const Node* n);
  bool WriteLeaf(Node* n);
  void WritePiece(Node* leaf) override;
  bool MayRetry() const;
  void Written(Node* n);
  void FreeDescendants(Node* top);

  const Options& options_;
  std::string& out_;
  std::size_t start_;                           ///< where this document's output begins (Position)
  std::size_t bare_start_ = std::string::npos;  ///< the end of the last tight "<dd>" written (Position)
  const std::function<void(std::string_view)>* sink_ = nullptr;  ///< see SendTo (nullptr: keep all in out_)
  std::size_t piece_ = 0;                                        ///< see SendTo
  std::size_t sent_ = 0;  ///< the bytes of out_ handed to sink_ and taken out of it
  FootnoteNumbers& notes_;
  const Node* plain_ = nullptr;          ///< the image whose description is being written (plain text only)
  const Node* footnote_ = nullptr;       ///< the footnote being written in the footnotes section
  const Node* backlink_para_ = nullptr;  ///< its last block when that is a paragraph
  InlineContext* stream_ = nullptr;      ///< see Stream
  Node* at_ = nullptr;                   ///< Stream: the innermost block entered and not yet exited
  Node* done_ = nullptr;                 ///< Stream: the last child of at_ written (nullptr: none yet)
  Node* blocked_ = nullptr;              ///< Stream: the leaf whose parse missed a definition
  std::size_t wake_at_ = 0;              ///< Stream: the last "]:" that may change blocked_'s parse
  int retries_ = 0;                      ///< Stream: parses of blocked_ that missed again
  bool leaf_started_ = false;            ///< Stream: WritePiece has written the start of the leaf being parsed
  std::optional<HeadingIds> ids_;        ///< with heading_ids: the ids given out so far
  std::string heading_id_;               ///< the id of the heading being written (empty: none)
};

}  // namespace quillbook::markdown
