#include "markdown/parser_input.hpp"

#include <cstring>

namespace quillbook::markdown {

std::string_view ParserInput(std::string_view input, std::string& storage) {
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  if (input.empty() || std::memchr(input.data(), '\0', input.size()) == nullptr) return input;
  // One pass, only when a NUL byte is present.
  storage.clear();
  storage.reserve(input.size() + 16);
  for (const char c : input) {
    if (c == '\0') {
      storage.append("\xEF\xBF\xBD");
    } else {
      storage += c;
    }
  }
  return storage;
}

}  // namespace quillbook::markdown
