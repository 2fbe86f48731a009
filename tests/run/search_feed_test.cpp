// The search index fed on its own thread holds the pages in the order given,
// as one fed directly does.
#include "run/search_feed.hpp"

#include <gtest/gtest.h>

#include <string>

#include "site/search_index.hpp"
#include "site/search_text.hpp"
#include "site/site_fixture.hpp"

namespace quillbook::run {
namespace {

// Enough pages for several hand-overs and for the writer to wait for room.
TEST(SearchFeed, TheIndexHoldsThePagesInTheOrderGiven) {
  const std::size_t count = 300;
  auto page = [](std::size_t k) {
    const site::PageText text = site::ExtractText("<h1>Page " + std::to_string(k) + "</h1><p>word" +
                                                  std::to_string(k % 7) + " shared text " + std::to_string(k) + "</p>");
    return site::IndexBuilder::Prepare("Title " + std::to_string(k), "/p" + std::to_string(k) + ".html", text);
  };
  site::IndexBuilder want;
  for (std::size_t k = 0; k < count; ++k) want.Add(page(k));
  for (const bool ownThread : {false, true}) {
    SCOPED_TRACE(ownThread);
    site::IndexBuilder index;
    {
      SearchFeed feed(&index, ownThread);
      for (std::size_t k = 0; k < count; ++k) feed.Add(page(k));
      const Status ok = feed.Finish();
      ASSERT_TRUE(ok) << ok.error().text();
      // Finish may be called again (the feed's end does): nothing more happens.
      EXPECT_TRUE(feed.Finish());
    }
    EXPECT_EQ(index.pages(), count);
    EXPECT_EQ(site_test::IndexFiles(index), site_test::IndexFiles(want));
  }
}

// A run without a search index starts no thread and ends at once.
TEST(SearchFeed, WithoutAnIndexNothingIsFed) {
  SearchFeed feed(nullptr, true);
  EXPECT_TRUE(feed.Finish());
}

}  // namespace
}  // namespace quillbook::run
