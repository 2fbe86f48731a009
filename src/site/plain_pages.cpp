#include "site/plain_pages.hpp"

#include "site/escape.hpp"

namespace quillbook::site {
namespace {

// The head, as the site's pages have it: the document title names the page
// (`title`, escaped here) and the wiki, and the head names the feed of the
// newest changes.
std::string Opening(std::string_view title) {
  std::string head =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n  <meta charset=\"UTF-8\">\n"
      "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n  <title>";
  AppendEscapedText(head, title);
  head +=
      " \u2013 Mein Wiki</title>\n"
      "  <link rel=\"alternate\" type=\"application/atom+xml\" title=\"Letzte \u00C4nderungen\" "
      "href=\"/letzte-aenderungen.xml\">\n"
      "  <link rel=\"stylesheet\" href=\"/output.css\">\n";
  return head;
}

// The link to the page of the newest changes, as every page has it.
constexpr std::string_view kRecentLink =
    "<a href=\"/letzte-aenderungen.html\" class=\"underline\">Letzte \u00C4nderungen</a>";

constexpr std::string_view kClosing = "\n  </main>\n</body>\n</html>\n";

}  // namespace

std::string PlainMenuPage(std::string_view menu) {
  std::string page = Opening("Wiki-Men\u00FC");
  // The folders start open; with script, their buttons close and open them
  // as on the site's pages.
  page +=
      "  <script>\n"
      "    function toggleSubtree(id) {\n"
      "      const list = document.getElementById(id);\n"
      "      const icon = document.getElementById('icon-' + id);\n"
      "      const open = list.classList.toggle('hidden') === false;\n"
      "      icon.textContent = open ? '\u25BC' : '\u25B6';\n"
      "    }\n"
      "  </script>\n</head>\n<body class=\"bg-gray-100 text-gray-900 font-sans\">\n  <main class=\"p-8\">\n"
      "    <h1 class=\"text-xl font-bold mb-4\">Wiki-Men\u00FC</h1>\n    <p class=\"mb-4 text-sm\">";
  page += kRecentLink;
  page += "</p>\n    <nav class=\"space-y-2 text-sm\">\n      <ul class=\"space-y-1\">";
  page += menu;
  page += "</ul>\n    </nav>";
  page += kClosing;
  return page;
}

std::string PlainHistoryPage(std::string_view entries, std::string_view latest, std::string_view name) {
  std::string page = Opening("Versionshistorie: " + std::string(name));
  page +=
      "</head>\n<body class=\"bg-gray-100 text-gray-900 font-sans\">\n  <main class=\"p-8\">\n"
      "    <h1 class=\"text-2xl font-serif font-semibold mb-4\">Versionshistorie</h1>\n"
      "    <p class=\"mb-4\"><a href=\"";
  page += latest;
  page += "\" class=\"underline\">Zur aktuellen Version</a> \u00B7 ";
  page += kRecentLink;
  page += "</p>\n    <ul id=\"";
  page += kHistoryListId;
  page += "\" class=\"list-disc list-inside text-gray-800\">";
  page += entries;
  page += "</ul>";
  page += kClosing;
  return page;
}

}  // namespace quillbook::site
