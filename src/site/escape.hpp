// Escaping of values inserted into a page, one function per place in the HTML.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::site {

/// Element text and quoted attribute values: & < > " ' + become &amp; &lt;
/// &gt; &#34; &#39; &#43;, NUL becomes U+FFFD; every other byte is kept.
std::string EscapeText(std::string_view text);
/// Appends EscapeText(text) to `out`.
void AppendEscapedText(std::string& out, std::string_view text);

/// URL normalisation for a link target: every byte other than ASCII letters,
/// digits, "-._~" and the reserved characters ":/?#[]@!$&*+,;=" becomes "%xx"
/// (lower-case hex); "%" stays only before two hex digits, else it is "%25".
std::string NormalizeURL(std::string_view url);
/// A link target inside a quoted href: NormalizeURL, then EscapeText.
std::string EscapeURL(std::string_view url);

/// A value inside a single-quoted script string that itself stands in a quoted
/// attribute (onclick="f('...')"): script-string escaping, then EscapeText.
std::string EscapeScriptString(std::string_view text);

}  // namespace quillbook::site
