// Phase two: inline parsing of a leaf block's text (delimiter-stack algorithm).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "markdown/definition_candidates.hpp"
#include "markdown/node.hpp"
#include "markdown/options.hpp"

namespace quillbook::markdown {

/// A link reference definition.
struct Reference {
  std::string url;
  std::string title;
};

/// Hashes stored strings and views alike, so that lookups by view make no string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

/// Takes the start of a leaf's inlines while the parser is still on the
/// rest, once nothing after can change it; the leaf then holds only the rest.
class InlinePieces {
 public:
  /// Writes the children of `leaf` made so far, which are given back after.
  virtual void WritePiece(Node* leaf) = 0;

 protected:
  ~InlinePieces() = default;
};

/// What the block parser collected for the inline parser.
struct InlineContext {
  Document* doc = nullptr;
  const Options* options = nullptr;
  /// Link reference definitions by normalised label (NormalizeLabel); the first definition wins.
  /// Links made from them refer to these texts, so the context outlives the tree's use.
  std::unordered_map<std::string, Reference> references;
  /// Labels of the footnote definitions, exactly as written (matching is byte for byte).
  std::unordered_set<std::string, TextHash, std::equal_to<>> footnotes;
  /// The footnote definitions in document order (nodes of the document).
  std::vector<Node*> footnote_definitions;
  /// Size of the whole Markdown input in bytes (set by the caller); sizes the cap on the
  /// bytes that reference links may expand to (0: use the minimum cap).
  std::size_t input_size = 0;
  /// Bytes of destinations and titles that reference links have expanded to so far.
  std::size_t expanded_bytes = 0;

  /// True while the block parser still runs, so definitions may still follow.
  /// Then a lookup that finds no definition, for a label that a "]:" at or
  /// after `definitions_passed` may still define (`candidates`), is counted
  /// in `missed`, and `missed_until` is the last such "]:": a parse that
  /// missed may have another outcome until the parser has passed it.
  bool definitions_open = false;
  DefinitionCandidates candidates;
  /// Set by the block parser: every definition before this offset of its input is collected.
  std::size_t definitions_passed = 0;
  std::size_t missed = 0;
  std::size_t missed_until = 0;
  /// When set, the parse of `pieces_leaf`'s text hands its finished start to
  /// `pieces` as it goes (a paragraph's inlines need not all exist at once).
  /// While `definitions_open`, a parse that misses is dropped: its caller
  /// takes back what the pieces wrote, which then holds no footnote reference.
  InlinePieces* pieces = nullptr;
  const Node* pieces_leaf = nullptr;
  void ClearMissed() { missed = missed_until = 0; }
  /// Counts a miss of link label `normalized` (NormalizeLabel) or footnote label `label`.
  void MissLink(std::string_view normalized) {
    if (definitions_open) Miss(candidates.LastLink(normalized));
  }
  void MissFootnote(std::string_view label) {
    if (definitions_open) Miss(candidates.LastFootnote(label));
  }

 private:
  void Miss(std::size_t last) {
    if (last == DefinitionCandidates::npos || last < definitions_passed) return;
    ++missed;
    if (last > missed_until) missed_until = last;
  }
};

/// Parses `text` (a paragraph's lines joined by "\n", or a heading's or a cell's text)
/// and appends the inline nodes to `parent`.
void ParseInlines(Node* parent, std::string_view text, InlineContext& ctx);

/// Tries to read link reference definitions at the start of a paragraph's text;
/// stores them in ctx.references and returns how many bytes they took (0: none).
std::size_t ParseReferenceDefinitions(std::string_view text, InlineContext& ctx);

/// Case-folds a label and collapses its white space, for reference matching.
std::string NormalizeLabel(std::string_view label);

/// Resolves backslash escapes and entity and numeric character references
/// (code block info strings, link destinations and titles).
std::string Unescape(std::string_view text);

}  // namespace quillbook::markdown
