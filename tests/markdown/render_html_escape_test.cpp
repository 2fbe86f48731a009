// HTML escaping: every length of text, with the characters to escape at every
// place, gives what escaping byte by byte gives.
#include <gtest/gtest.h>

#include <string>

#include "markdown/render_html_escape.hpp"

namespace quillbook::markdown {
namespace {

/// Escaping one byte at a time.
std::string Slow(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

TEST(EscapeHtml, EveryLengthAndPlace) {
  static constexpr char kSpecials[] = {'&', '<', '>', '"'};
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string plain(size, 'a');
    EXPECT_EQ(
        [&] {
          std::string o = "x";
          EscapeHtml(plain, o);
          return o;
        }(),
        "x" + plain);
    for (std::size_t at = 0; at < size; ++at) {
      for (std::size_t k = 0; k < 4; ++k) {
        std::string text = plain;
        text[at] = kSpecials[k];
        text[size - 1 - at] = kSpecials[(k + 1) % 4];  // a second one, from the end
        std::string out = "x";
        EscapeHtml(text, out);
        ASSERT_EQ(out, "x" + Slow(text)) << "size " << size << " at " << at;
      }
    }
  }
  // Every byte value, and a text of nothing but specials.
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string out;
  EscapeHtml(all, out);
  EXPECT_EQ(out, Slow(all));
  out.clear();
  EscapeHtml("&&<<>>\"\"&&<<>>\"\"&<>\"", out);
  EXPECT_EQ(out, Slow("&&<<>>\"\"&&<<>>\"\"&<>\""));
}

}  // namespace
}  // namespace quillbook::markdown
