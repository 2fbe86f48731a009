// Shared pieces of the converter's table-driven tests: a case (Markdown in,
// exact HTML out, under one of the settings) and the conversion itself.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "markdown/markdown.hpp"

namespace quillbook::markdown::testing {

/// Which settings a case runs with.
enum class Mode {
  Pages,       ///< the pages' settings: hard wraps on, HTML forms, extensions on
  Soft,        ///< hard wraps off (line ends stay line feeds), extensions on
  Xhtml,       ///< hard wraps off, XHTML forms, extensions on
  CommonMark,  ///< hard wraps off, extensions off
};

/// One conversion case with its exact expected HTML.
struct HtmlCase {
  const char* name;
  Mode mode;
  std::string input;
  std::string expected;
};

inline void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }

inline Options OptionsFor(Mode mode) {
  Options o;
  o.hard_wraps = mode == Mode::Pages;
  o.xhtml = mode == Mode::Xhtml;
  o.extensions = mode != Mode::CommonMark;
  return o;
}

inline std::string Convert(std::string_view input, Mode mode) {
  std::string out;
  Render(input, OptionsFor(mode), out);
  return out;
}

}  // namespace quillbook::markdown::testing
