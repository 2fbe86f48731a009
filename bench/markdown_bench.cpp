// Markdown converter benchmark: converts one file in-process, repeatedly, with
// this project's converter and (when built with them) cmark-gfm with its GFM
// extensions and footnotes, and md4c-html with its GitHub dialect. Prints the
// best and median time of each, the throughput and the time ratios.
//
//   markdown_bench FILE [RUNS [NAME]]   (NAME: run only that converter)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "markdown/markdown.hpp"

#ifdef QUILLBOOK_BENCH_CMARK_GFM
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#endif

#ifdef QUILLBOOK_BENCH_MD4C
// md4c-html's entry point (its header ships in a separate package).
extern "C" int md_html(const char* input, unsigned size, void (*out)(const char*, unsigned, void*), void* user,
                       unsigned parser_flags, unsigned renderer_flags);
// Spelled as numbers because md4c's header is not included; main passes the combined value as
// md_html's parser flags.
constexpr unsigned kMd4cDialectGithub = 0x0004 | 0x0008 | 0x0400 | 0x0100 | 0x0200 | 0x0800;
#endif

namespace {

/// One converter under test: returns the size of the HTML it wrote.
struct Converter {
  std::string name;
  // Called once more than the requested runs on the same input, so each call has to start from
  // fresh state.
  std::function<std::size_t(const std::string&)> run;
};

/// Timing of one converter.
struct Timing {
  // Both times are in seconds; main multiplies them by 1e3 for the table.
  double best = 0;
  double median = 0;
  std::size_t out_bytes = 0;
};

// Needs at least one run, since the best and the median are picked from the sorted samples.
Timing Measure(const Converter& c, const std::string& input, int runs) {
  std::vector<double> t;
  Timing r;
  // Left out of the samples, so first-call costs such as cold caches do not count.
  r.out_bytes = c.run(input);  // warm-up
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    // The converters build and release their output inside run, so allocation and freeing are part
    // of the measured time.
    r.out_bytes = c.run(input);
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  r.best = t.front();
  // An even count takes the upper of the two middle samples: with 10 runs, index 5, the sixth
  // smallest.
  r.median = t[t.size() / 2];
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: markdown_bench FILE [RUNS [NAME]]\n");
    return 2;
  }
  std::ifstream f(argv[1], std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "markdown_bench: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream ss;
  // The whole file is in memory before any timing, so disk reads stay out of the results.
  ss << f.rdbuf();
  const std::string input = ss.str();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 10;

  std::vector<Converter> converters;
  // Goes in first because the ratio column divides the median at index 0 by each later one.
  converters.push_back({"quillbook", [](const std::string& in) {
                          std::string out;
                          quillbook::markdown::Render(in, quillbook::markdown::Options{}, out);
                          return out.size();
                        }});
#ifdef QUILLBOOK_BENCH_CMARK_GFM
  // Has to run before the lookups by name below, which only find registered extensions.
  cmark_gfm_core_extensions_ensure_registered();
  converters.push_back({"cmark-gfm", [](const std::string& in) {
                          const int opts = CMARK_OPT_UNSAFE | CMARK_OPT_HARDBREAKS | CMARK_OPT_FOOTNOTES;
                          cmark_parser* p = cmark_parser_new(opts);
                          for (const char* e : {"table", "strikethrough", "autolink", "tasklist"}) {
                            cmark_parser_attach_syntax_extension(p, cmark_find_syntax_extension(e));
                          }
                          cmark_parser_feed(p, in.data(), in.size());
                          cmark_node* doc = cmark_parser_finish(p);
                          // The extension list belongs to the parser, so the parser is freed only
                          // after rendering.
                          char* html = cmark_render_html(doc, opts, cmark_parser_get_syntax_extensions(p));
                          std::size_t n = std::char_traits<char>::length(html);
                          std::free(html);
                          cmark_node_free(doc);
                          cmark_parser_free(p);
                          return n;
                        }});
#endif
#ifdef QUILLBOOK_BENCH_MD4C
  converters.push_back({"md4c", [](const std::string& in) {
                          std::string out;
                          // Room for twice the input keeps the appends in the callback from
                          // reallocating often.
                          out.reserve(in.size() * 2);
                          // The HTML arrives in pieces; the user pointer carries the string they
                          // are appended to.
                          md_html(
                              in.data(), static_cast<unsigned>(in.size()),
                              [](const char* t, unsigned n, void* u) { static_cast<std::string*>(u)->append(t, n); },
                              &out, kMd4cDialectGithub, 0);
                          return out.size();
                        }});
#endif

  std::printf("input %s: %zu bytes, %d runs each (best and median, in-process)\n\n", argv[1], input.size(), runs);
  std::printf("| converter | best ms | median ms | MB/s (best) | output MB | time ratio ours/peer (median) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  if (argc > 3) {
    // The name must match exactly. The one converter left moves to index 0, so its ratio stays
    // blank; an unknown name leaves just the table's header.
    std::erase_if(converters, [&](const Converter& c) { return c.name != argv[3]; });
  }
  std::vector<Timing> timings;
  for (const Converter& c : converters) timings.push_back(Measure(c, input, runs));
  for (std::size_t i = 0; i < converters.size(); ++i) {
    const Timing& t = timings[i];
    // Below 1 means the first converter is faster. The text is cut, not rounded: 20 ms against 30
    // ms gives "0.666667", shown as 0.666.
    std::string ratio = i == 0 ? "" : std::to_string(timings[0].median / t.median).substr(0, 5);
    // Throughput uses decimal megabytes and the best time: 2,000,000 bytes in 0.004 s print as
    // 500.0.
    std::printf("| %s | %.2f | %.2f | %.1f | %.2f | %s |\n", converters[i].name.c_str(), t.best * 1e3, t.median * 1e3,
                static_cast<double>(input.size()) / 1e6 / t.best, static_cast<double>(t.out_bytes) / 1e6,
                ratio.c_str());
  }
  return 0;
}
