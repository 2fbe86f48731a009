// Quoting of texts for log field values and error messages: double quotes with
// backslash escapes, so any byte sequence prints as one readable token.
#pragma once

#include <string>
#include <string_view>

namespace quillbook::text {

/// `text` between double quotes: `"` and `\` get a backslash, \a \b \t \n \v \f \r
/// their letter escapes, other control bytes, 0x7F and bytes that are not valid
/// UTF-8 \xHH, non-printable characters \uHHHH or \UHHHHHHHH (lower-case hex);
/// printable characters (letters, marks, numbers, punctuation, symbols and the
/// ASCII space) stay as they are.
std::string Quote(std::string_view text);

/// True when `text` is valid UTF-8 and every character in it is printable (as
/// Quote keeps it); false when it holds a control byte or anything Quote escapes
/// other than `"` and `\`.
bool IsPrintable(std::string_view text);

/// True when a field value must be quoted: it holds a space, `"`, `\` or a byte
/// outside 0x21 to 0x7E.
bool NeedsQuote(std::string_view value);

/// A field value as the log line shows it: bare, or Quote(value) when NeedsQuote.
std::string QuoteValue(std::string_view value);

}  // namespace quillbook::text
