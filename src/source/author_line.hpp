// Parsing of a commit's author line into a display name and a dated instant.
#pragma once

#include <string>
#include <string_view>

#include "model/timestamp.hpp"

namespace quillbook {

/// The parts of an author line that a version shows.
struct AuthorLine {
  std::string name;  ///< text before the last "<", blanks trimmed; empty without "<"
  Timestamp date;    ///< author time in the line's fixed offset; UTC without an offset;
                     ///< the zero time when the seconds are missing or not numeric
};

/// Parses the value of an "author" header (the text after "author "), for example
/// "Jane Doe <jane@example.org> 1700000000 -0130". Total: any bytes give a result.
AuthorLine ParseAuthorLine(std::string_view line);

}  // namespace quillbook
