/*
 * Turns the finished layout page into the not-found page by plain text search, without parsing
 * HTML: the empty canonical link is cut out first, then the main element gives way to the fixed
 * message from Main().
 */
#include "site/not_found_page.hpp"

namespace quillbook::site {

namespace {

constexpr std::string_view kEmptyCanonical = "<link rel=\"canonical\" href=\"\">";
constexpr std::string_view kMainStart = "<main";
constexpr std::string_view kMainEnd = "</main>";

std::string Main() {
  std::string main =
      "<main class=\"flex-1 p-8 overflow-y-auto min-w-0 focus:outline-none\" id=\"main\" tabindex=\"-1\">\n"
      "      <div class=\"max-w-screen-xl mx-auto\">\n        <h1 class=\"text-4xl font-bold mb-6\">";
  main += kNotFoundTitle;
  main +=
      "</h1>\n        <p id=\"not-found\" class=\"mb-4\">Die aufgerufene Seite gibt es in diesem Wiki nicht.</p>\n"
      "        <p><a href=\"/\" class=\"underline\">Zur Startseite</a></p>\n      </div>\n    </main>";
  return main;
}

}  // namespace

std::string NotFoundPage(std::string page) {
  if (const auto at = page.find(kEmptyCanonical); at != std::string::npos) page.erase(at, kEmptyCanonical.size());
  const auto start = page.find(kMainStart);
  // A missing start tag is passed on as npos, so the one check below covers both tags and leaves
  // the page's content as it is.
  const auto end = start == std::string::npos ? start : page.find(kMainEnd, start);
  if (end == std::string::npos) return page;
  page.replace(start, end + kMainEnd.size() - start, Main());
  return page;
}

}  // namespace quillbook::site
