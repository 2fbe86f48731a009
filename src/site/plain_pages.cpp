#include "site/plain_pages.hpp"

namespace quillbook::site {
namespace {

// The head and the opening of the body, as the site's pages have them.
std::string Opening() {
  return "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n  <meta charset=\"UTF-8\">\n"
         "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
         "  <title>Mein Wiki</title>\n  <link rel=\"stylesheet\" href=\"/output.css\">\n";
}

constexpr std::string_view kClosing = "\n  </main>\n</body>\n</html>\n";

}  // namespace

std::string PlainMenuPage(std::string_view menu) {
  std::string page = Opening();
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
      "    <h1 class=\"text-xl font-bold mb-4\">Wiki-Men\u00FC</h1>\n"
      "    <nav class=\"space-y-2 text-sm\">\n      <ul class=\"space-y-1\">";
  page += menu;
  page += "</ul>\n    </nav>";
  page += kClosing;
  return page;
}

std::string PlainHistoryPage(std::string_view entries, std::string_view latest) {
  std::string page = Opening();
  page +=
      "</head>\n<body class=\"bg-gray-100 text-gray-900 font-sans\">\n  <main class=\"p-8\">\n"
      "    <h1 class=\"text-2xl font-serif font-semibold mb-4\">Versionshistorie</h1>\n"
      "    <p class=\"mb-4\"><a href=\"";
  page += latest;
  page += "\" class=\"underline\">Zur aktuellen Version</a></p>\n    <ul id=\"";
  page += kHistoryListId;
  page += "\" class=\"list-disc list-inside text-gray-800\">";
  page += entries;
  page += "</ul>";
  page += kClosing;
  return page;
}

}  // namespace quillbook::site
