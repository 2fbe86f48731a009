// Times the search index's share of a run on a repository, measured here one
// step after the other on one thread: on the workers, the text taken from every
// searched page (from the content they convert anyway) and the page prepared
// (words split, folded, counted); on the writing thread, the prepared pages
// merged into the index and its files serialised.
//
//   search_bench REPO
//
// Prints "pages=N worker_ms=X add_ms=X json_ms=X json_bytes=N json_files=N" on
// standard output (json_bytes: all the index's files together).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "site/output_names.hpp"
#include "site/page_head.hpp"
#include "site/publisher.hpp"
#include "site/search_index.hpp"
#include "source/git_reader.hpp"

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: search_bench REPO\n");
    return 2;
  }
  auto files = quillbook::ListFilesFromGitRepro(argv[1]);
  if (!files) {
    std::fprintf(stderr, "search_bench: %s\n", files.error().text().c_str());
    return 1;
  }
  struct Page {
    std::string title, link, html;
  };
  std::vector<Page> pages;
  for (const quillbook::File& f : *files) {
    if (f.Versions.empty() || !quillbook::site::Searched(f, f.Versions.size() - 1)) continue;
    auto html = quillbook::site::GetHTMLContent(f.Versions.back());
    if (!html) {
      std::fprintf(stderr, "search_bench: %s\n", html.error().text().c_str());
      return 1;
    }
    pages.push_back({quillbook::site::GetTitle(f), quillbook::site::MenuLink(f), std::move(*html)});
  }
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  using quillbook::site::IndexBuilder;
  std::vector<IndexBuilder::Prepared> prepared;
  prepared.reserve(pages.size());
  for (const Page& p : pages) {
    prepared.push_back(IndexBuilder::Prepare(p.title, p.link, quillbook::site::ExtractText(p.html)));
  }
  const auto t1 = Clock::now();
  IndexBuilder index;
  for (auto& p : prepared) index.Add(std::move(p));
  const auto t2 = Clock::now();
  std::size_t bytes = 0, parts = 0;
  const auto written = index.Write([&](quillbook::site::SearchPart, std::string_view, std::string_view part) {
    bytes += part.size();
    ++parts;
    return quillbook::Status{};
  });
  const auto t3 = Clock::now();
  if (!written) return 1;
  std::printf("pages=%zu worker_ms=%.1f add_ms=%.1f json_ms=%.1f json_bytes=%zu json_files=%zu\n", pages.size(),
              Ms(t1 - t0), Ms(t2 - t1), Ms(t3 - t2), bytes, parts);
  std::fflush(stdout);
  std::_Exit(0);
}
