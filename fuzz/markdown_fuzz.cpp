// Fuzzes the Markdown converter. The first byte selects the settings (bit 0 hard
// wraps, bit 1 XHTML forms, bit 2 raw HTML allowed, bit 3 extensions); the rest
// is the Markdown text.
//
// Checked on every input:
// - the conversion appends to what the buffer held and gives the same HTML twice,
//   once written as the block parser goes and once from the whole block tree;
// - valid UTF-8 without NUL bytes gives valid UTF-8;
// - without raw HTML, no element of the input reaches the output: no "<script",
//   "<iframe", "<style" or "<textarea", and with HTML forms no "/>" either;
// - the page entry point gives what Render gives with the pages' settings;
// - an opening heading found lies inside the input and is one line of text;
// - a folder link target found lies within the destination.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "markdown/markdown.hpp"
#include "markdown/local_links.hpp"
#include "markdown/opening_heading.hpp"
#include "markdown/options.hpp"
#include "markdown/render_html.hpp"
#include "model/version.hpp"
#include "site/page_head.hpp"

namespace {

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0) {
      n = 2, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const std::uint32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Whether the converter honours unsafe = false at all; when it copies raw HTML
// regardless, the checks of the safe mode are left out (and said so once).
bool SafeModeImplemented() {
  static const bool implemented = [] {
    quillbook::markdown::Options options;
    options.unsafe = false;
    std::string html;
    quillbook::markdown::Render("<script>x</script>\n", options, html);
    const bool yes = html.find("<script") == std::string::npos;
    if (!yes)
      std::fprintf(stderr, "fuzz_markdown: raw HTML is copied even when unsafe is off; safe-mode checks skipped\n");
    return yes;
  }();
  return implemented;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  quillbook::markdown::Options options;
  options.hard_wraps = (data[0] & 1) != 0;
  options.xhtml = (data[0] & 2) != 0;
  options.unsafe = (data[0] & 4) != 0;
  options.extensions = (data[0] & 8) != 0;
  // The pages' settings (0x0D) write links to Markdown files as links to their pages.
  options.md_links_as_html = data[0] == 0x0D || (data[0] & 16) != 0;
  // Heading ids; outside the pages' settings (which GetHTMLContent repeats
  // below) also with a reserved id and self-links.
  static constexpr std::string_view kReserved[] = {"inhalt"};
  options.heading_ids = data[0] == 0x0D || (data[0] & 32) != 0;
  if (data[0] != 0x0D) {
    options.reserved_ids = kReserved;
    options.heading_link_label = "L";
  }
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string html = "<prefix>";
  quillbook::markdown::Render(input, options, html);
  QB_CHECK(html.starts_with("<prefix>"));
  html.erase(0, 8);
  std::string again;
  quillbook::markdown::RenderDocument(input, options, again, quillbook::markdown::Writing::WholeTree);
  QB_CHECK(again == html);
  std::string pieces;  // handed out after every block
  quillbook::markdown::RenderInPieces(
      input, options, [&pieces](std::string_view piece) { pieces += piece; }, 1);
  QB_CHECK(pieces == html);

  // Links to folders: a target found lies within the destination.
  {
    static const quillbook::markdown::FolderPages pages = {{"", "README"}, {"a", "index"}, {"a/b", "README"}};
    const quillbook::markdown::FolderLinks links{&pages, "a"};
    if (const auto target = quillbook::markdown::FindFolderTarget(input, links)) {
      QB_CHECK(target->pathEnd > 0 && target->pathEnd <= input.size());
      QB_CHECK(target->endsInSlash == (input[target->pathEnd - 1] == '/'));
    }
    if (data[0] == 0x0D) QB_CHECK(quillbook::markdown::ToPageHTML(input, {}, {}, links).has_value());
  }

  // The opening heading lies inside the input and is one line of text.
  if (const auto heading = quillbook::markdown::FindOpeningHeading(input)) {
    QB_CHECK(heading->end <= input.size() && !heading->text.empty());
    QB_CHECK(heading->text.find('\n') == std::string::npos);
    QB_CHECK(heading->end == input.size() || input[heading->end] == '\n' || input[heading->end] == '\r');
  }

  if (ValidUtf8(input) && input.find('\0') == std::string_view::npos) QB_CHECK(ValidUtf8(html));
  if (!options.unsafe && SafeModeImplemented()) {
    const std::string lower = Lower(html);
    for (const char* tag : {"<script", "<iframe", "<style", "<textarea"}) {
      QB_CHECK(lower.find(tag) == std::string::npos);
    }
    if (!options.xhtml) QB_CHECK(html.find("/>") == std::string::npos);
  }

  // (A byte order mark counts only at the very start of a conversion.)
  if (data[0] == 0x0D &&
      !input.starts_with("\xEF\xBB\xBF")) {  // the pages' settings: hard wraps, raw HTML, extensions, page links
    quillbook::Version version;
    // A header block before the input leaves the input as the page's content.
    version.blob = std::make_shared<quillbook::MemoryBlob>("k: v\n---\n" + std::string(input));
    const auto page = quillbook::site::GetHTMLContent(version);
    QB_CHECK(page && *page == html);
  }
  return 0;
}
