// Text for an XML document: escaped, and reduced to the characters XML 1.0
// allows, so that any commit message or name gives a well-formed document.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::site {

/// Appends `text` as XML character data or a quoted attribute value: & < > "
/// ' become entity references; a byte sequence that is not UTF-8, and a
/// character XML does not allow (controls other than tab, line feed and
/// carriage return, surrogates, U+FFFE, U+FFFF), become U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);

/// AppendXmlText into a new string.
std::string XmlText(std::string_view text);

}  // namespace quillbook::site
