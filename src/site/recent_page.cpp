/*
 * Condenses the versions of a wiki's files into one view and renders that view twice, as a German
 * HTML page and as an Atom feed. ViewOf comes first: both renderers read only the RecentView it
 * returns, not the files. They share AppendPages, whose HTML list goes straight into the page but
 * is escaped once more for the feed. Each output links to the other.
 */
#include "site/recent_page.hpp"

#include <tuple>

#include "site/escape.hpp"
#include "site/output_names.hpp"
#include "site/uuid.hpp"
#include "site/xml_text.hpp"

namespace quillbook::site {
namespace {

// Seconds decide and nanos only break a tie, so {5, 900} comes before {6, 0}. Equal times are not
// before each other, so ViewOf keeps the first one it meets.
bool Before(const Timestamp& a, const Timestamp& b) {
  return std::tie(a.seconds, a.nanos) < std::tie(b.seconds, b.nanos);
}

std::string MoreText(std::size_t more) {
  return "und " + std::to_string(more) + (more == 1 ? " weitere Seite" : " weitere Seiten");
}

// The list of one change's pages as HTML, each page by its path.
void AppendPages(std::string& out, const RecentChange& change) {
  out += "<ul class=\"list-disc list-inside ml-4 mt-1\">";
  for (const ChangedPage& page : change.pages) {
    out += "<li><a href=\"";
    out += EscapeURL(page.link);
    out += "\" class=\"underline\">";
    AppendEscapedText(out, page.path);
    out += "</a></li>";
  }
  // At zero the closing item is left out. Its text is digits and fixed words, so it needs no
  // escaping.
  if (change.morePages > 0) out += "<li>" + MoreText(change.morePages) + "</li>";
  out += "</ul>";
}

}  // namespace

RecentView ViewOf(const std::vector<File>& files, bool history, std::string start) {
  RecentView view;
  view.history = history;
  view.start = std::move(start);
  if (history) view.changes = RecentChanges(files);
  const Version* oldest = nullptr;
  const Version* newest = nullptr;
  for (const File& file : files) {
    for (const Version& v : file.Versions) {
      // The feed id needs the oldest Markdown version, the date the newest version of whatever
      // kind, so only this test looks at the file type.
      if (file.IsMarkdown() && (!oldest || Before(v.Date, oldest->Date))) oldest = &v;
      if (!newest || Before(newest->Date, v.Date)) newest = &v;
    }
  }
  // Without history or a Markdown version the name is the fixed prefix alone, so the id then does
  // not depend on the files.
  view.feedId = "urn:uuid:" + NameUUID("letzte-aenderungen\n" + (oldest && history ? oldest->Hash : std::string()));
  // The changes are newest first, so the front one dates the feed. With neither changes nor
  // versions, `updated` keeps its default.
  if (!view.changes.empty()) {
    view.updated = view.changes.front().date;
  } else if (newest) {
    view.updated = newest->Date;
  }
  return view;
}

std::string RecentChangesPage(const RecentView& view) {
  const std::string feed = TopLink(kRecentFeedFile);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n  <meta charset=\"UTF-8\">\n"
      "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
      "  <title>Letzte Änderungen – Mein Wiki</title>\n"
      "  <link rel=\"alternate\" type=\"application/atom+xml\" title=\"Letzte Änderungen\" href=\"";
  out += EscapeURL(feed);
  out +=
      "\">\n  <link rel=\"stylesheet\" href=\"/output.css\">\n</head>\n"
      "<body class=\"bg-gray-100 text-gray-900 font-sans\">\n"
      "  <main id=\"main\" class=\"p-8\">\n    <div class=\"max-w-screen-xl mx-auto\">\n"
      "      <h1 class=\"text-4xl font-bold mb-6\">Letzte Änderungen</h1>\n      <p class=\"mb-4 text-sm\">";
  // The separating dot belongs to this link, so both vanish together when there is no start page.
  if (!view.start.empty()) {
    out += "<a href=\"" + EscapeURL(view.start) + "\" class=\"underline\">Zur ersten Seite des Wikis</a> · ";
  }
  out += "<a href=\"" + EscapeURL(feed) + "\" class=\"underline\">Als Atom-Feed</a></p>\n";
  // This test must come first: ViewOf leaves the changes empty without history, so testing for
  // emptiness first would show the wrong message.
  if (!view.history) {
    out +=
        "      <p id=\"changes-none\">Das Wiki wurde ohne seine Git-Historie gelesen: "
        "es gibt keine Änderungen zu zeigen.</p>\n";
  } else if (view.changes.empty()) {
    out += "      <p id=\"changes-none\">Noch keine Änderungen.</p>\n";
  } else {
    out += "      <ol id=\"changes\" class=\"text-gray-800\">\n";
    for (const RecentChange& change : view.changes) {
      out += "        <li class=\"mb-4\"><b>";
      AppendEscapedText(out, change.title);
      out += "</b> from ";
      AppendEscapedText(out, change.author);
      out += " at ";
      AppendEscapedText(out, change.date.Text());
      AppendPages(out, change);
      out += "</li>\n";
    }
    out += "      </ol>\n";
  }
  out += "    </div>\n  </main>\n</body>\n</html>\n";
  return out;
}

std::string RecentChangesFeed(const RecentView& view) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n  <id>";
  AppendXmlText(out, view.feedId);
  out += "</id>\n  <title>Letzte Änderungen – Mein Wiki</title>\n  <updated>";
  out += view.updated.UtcText();
  out += "</updated>\n  <link rel=\"self\" type=\"application/atom+xml\" href=\"";
  AppendXmlText(out, TopLink(kRecentFeedFile));
  out += "\"/>\n  <link rel=\"alternate\" type=\"text/html\" href=\"";
  AppendXmlText(out, TopLink(kRecentPageFile));
  out += "\"/>\n";
  for (const RecentChange& change : view.changes) {
    out += "  <entry>\n    <id>urn:uuid:";
    // The prefix keeps these names apart from the feed's own. Only the hash follows it, so an
    // entry's id does not depend on its title or pages.
    AppendXmlText(out, NameUUID("change\n" + change.hash));
    out += "</id>\n    <title>";
    AppendXmlText(out, change.title);
    out += "</title>\n    <updated>";
    out += change.date.UtcText();
    out += "</updated>\n    <author><name>";
    AppendXmlText(out, change.author);
    out += "</name></author>\n";
    for (std::size_t i = 0; i < change.pages.size(); ++i) {
      // The first page is the entry's own link; the others are related to it.
      out += i == 0 ? "    <link rel=\"alternate\" type=\"text/html\" href=\""
                    : "    <link rel=\"related\" type=\"text/html\" href=\"";
      AppendXmlText(out, NormalizeURL(change.pages[i].link));
      out += "\"/>\n";
    }
    // Atom content of type html carries its markup as escaped text, so the list is built apart and
    // escaped as a whole. Paths are thus escaped twice, for HTML and then for XML.
    std::string pages;
    AppendPages(pages, change);
    out += "    <content type=\"html\">";
    AppendXmlText(out, pages);
    out += "</content>\n  </entry>\n";
  }
  out += "</feed>\n";
  return out;
}

}  // namespace quillbook::site
