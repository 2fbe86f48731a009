// Footnote numbering: a footnote gets its number at its first reference, in
// the order the references are written (the body first, then the referenced
// footnotes in number order); each reference gets its ordinal among its
// footnote's references. Definitions nobody references keep number 0.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "markdown/node.hpp"

namespace quillbook::markdown {

/// The footnote definitions of one document and the numbers given so far.
class FootnoteNumbers {
 public:
  /// Takes the definitions of a document, in document order (the first of
  /// equal labels wins). The vector may still grow while the document is
  /// written: definitions added at its end are taken as they are needed.
  explicit FootnoteNumbers(const std::vector<Node*>& definitions) : all_(definitions) {}

  /// Gives `ref` its footnote's number and ordinal (once); false when its
  /// label has no definition.
  bool Number(Node* ref);
  /// Numbers the references in the subtree of `top`, skipping nested
  /// definitions and image descriptions (which show no references).
  void NumberIn(Node* top);
  /// The referenced definitions in number order; grows as references are numbered.
  const std::vector<Node*>& order() const { return order_; }

 private:
  const std::vector<Node*>& all_;  ///< the document's definitions
  std::size_t taken_ = 0;          ///< how many of them are in definitions_
  std::unordered_map<std::string_view, Node*> definitions_;
  std::vector<Node*> order_;
};

}  // namespace quillbook::markdown
