#include "markdown/local_links.hpp"

#include <algorithm>
#include <vector>

namespace quillbook::markdown {
namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `url` starts with a scheme: a letter, then letters, digits, "+",
// "-" or ".", then ":" (what a browser takes for one).
bool HasScheme(std::string_view url) {
  if (url.empty() || !IsAsciiAlpha(url[0])) return false;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return true;
    if (!IsAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// A destination without scheme or host. Browsers read a backslash at the
// start like a slash, so "\\host" names a host too.
bool IsLocal(std::string_view url) {
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  return !HasScheme(url) && !(url.size() >= 2 && slash(url[0]) && slash(url[1]));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with each "%" and two hexadecimal digits replaced by that byte.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Appends the path elements of `path` to `parts`, reading "." and "..";
// false when ".." climbs above the top.
bool AppendElements(std::string_view path, std::vector<std::string>& parts) {
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view element = path.substr(0, slash);
    if (element == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!element.empty() && element != ".") {
      parts.push_back(PercentDecoded(element));
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

std::size_t LocalMarkdownSuffix(std::string_view url) {
  if (!IsLocal(url)) return std::string_view::npos;
  const std::size_t end = std::min(url.find('?'), url.find('#'));
  const std::string_view path = url.substr(0, end);
  if (!path.ends_with(".md")) return std::string_view::npos;
  return path.size() - 3;
}

std::optional<FolderTarget> FindFolderTarget(std::string_view url, const FolderLinks& links) {
  if (links.pages == nullptr || links.pages->empty() || !IsLocal(url)) return std::nullopt;
  const std::size_t end = std::min(url.find('?'), url.find('#'));
  const std::string_view path = url.substr(0, std::min(end, url.size()));
  if (path.empty() || path.ends_with(".md")) return std::nullopt;
  std::vector<std::string> parts;
  if (path.front() != '/' && !AppendElements(links.folder, parts)) return std::nullopt;
  if (!AppendElements(path, parts)) return std::nullopt;
  std::string key;
  for (const std::string& part : parts) {
    if (!key.empty()) key += '/';
    key += part;
  }
  const auto it = links.pages->find(key);
  if (it == links.pages->end()) return std::nullopt;
  return FolderTarget{path.size(), path.back() == '/', it->second};
}

}  // namespace quillbook::markdown
