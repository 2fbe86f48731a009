#include "util/error.hpp"

#include <cctype>
#include <cstring>

namespace quillbook {

std::string ErrnoText(int errnum) {
  char buf[256];
  // GNU strerror_r returns a pointer that may or may not be buf.
  std::string text = ::strerror_r(errnum, buf, sizeof buf);
  if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
      !(text.size() > 1 && std::isupper(static_cast<unsigned char>(text[1])))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

Error PathError(std::string_view op, std::string_view path, int errnum) {
  std::string t(op);
  t += ' ';
  t += path;
  t += ": ";
  t += ErrnoText(errnum);
  return Error(std::move(t));
}

}  // namespace quillbook
