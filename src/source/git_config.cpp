/*
 * Scans config text line by line, carrying the section and subsection of the latest header to the
 * keys below it, and keeps just the object format and the promisor remote. Lines that match no
 * known setting are ignored, so malformed text never fails the parse. Reading from disk adds a
 * size limit and turns an absent file into default settings, while other read errors are passed
 * on.
 */
#include "source/git_config.hpp"

#include <cctype>

#include "source/file_text.hpp"

namespace quillbook::git {
namespace {

std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A value with its quotes removed and a trailing comment cut off.
std::string Value(std::string_view v) {
  std::string out;
  bool quoted = false;
  for (const char c : v) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // Within quotes these characters are data: "a;b" ; c gives a;b.
    if (!quoted && (c == '#' || c == ';')) break;
    out += c;
  }
  return std::string(Trim(out));
}

// A boolean as the config file writes it; a key without "=" is true.
bool IsTrue(std::string_view value) {
  const std::string v = Lower(value);
  return v == "true" || v == "yes" || v == "on" || v == "1";
}

}  // namespace

GitConfig ParseGitConfig(std::string_view text) {
  GitConfig config;
  std::string section;     // lower case
  std::string subsection;  // as written
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    // Without the npos test, nl + 1 would wrap to 0 and the last line would be parsed forever.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const auto close = line.rfind(']');
      std::string_view head = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      subsection.clear();
      // Quotes are looked for first so that a dot inside them stays in the name: [remote "a.b"]
      // gives section remote and subsection a.b.
      if (const auto q = head.find('"'); q != std::string_view::npos) {
        std::string_view sub = head.substr(q + 1);
        if (const auto end = sub.rfind('"'); end != std::string_view::npos) sub = sub.substr(0, end);
        subsection = std::string(sub);
        head = Trim(head.substr(0, q));
      } else if (const auto dot = head.find('.'); dot != std::string_view::npos) {
        subsection = std::string(head.substr(dot + 1));  // the old [section.sub] form
        head = head.substr(0, dot);
      }
      section = Lower(Trim(head));
      continue;
    }
    const auto eq = line.find('=');
    const std::string key = Lower(Trim(line.substr(0, eq)));
    const std::string value = eq == std::string_view::npos ? std::string("true") : Value(line.substr(eq + 1));
    if (section == "extensions" && key == "objectformat") config.objectFormat = Lower(value);
    if (section == "extensions" && key == "partialclone" && !value.empty()) config.promisorRemote = value;
    // The first promisor remote found is kept, but a non-empty extensions.partialclone replaces it
    // wherever it stands in the file.
    if (section == "remote" && key == "promisor" && IsTrue(value) && config.promisorRemote.empty()) {
      config.promisorRemote = subsection;
    }
  }
  return config;
}

Result<GitConfig> ReadGitConfig(const std::string& dataDir) {
  auto text = ReadFileIfPresent(dataDir + "/config", kSmallFileLimit);
  if (!text) return Fail(text.error());
  if (!*text) return GitConfig{};
  return ParseGitConfig(**text);
}

}  // namespace quillbook::git
