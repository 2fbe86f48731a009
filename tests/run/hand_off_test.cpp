// What the writer hands off: the search index fed on its own thread holds the
// pages in the order given, as one fed directly does, and the records handed
// over are freed by the end.
#include "run/hand_off.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "site/search_index.hpp"
#include "site/search_text.hpp"
#include "site/site_fixture.hpp"
#include "support/records.hpp"

namespace quillbook::run {
namespace {

// Enough pages and records for several hand-overs and for the writer to wait
// for room; records between the pages, as a run hands them over.
TEST(HandOff, TheIndexHoldsThePagesInTheOrderGivenAndTheRecordsAreFreed) {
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
    auto blob = std::make_shared<site_test::CountingBlob>("text");
    site::IndexBuilder index;
    {
      HandOff handOff(&index, ownThread);
      for (std::size_t k = 0; k < count; ++k) {
        handOff.AddPage(page(k));
        std::vector<Version> versions(2, testing::MakeVersion("", "h" + std::to_string(k)));
        for (Version& v : versions) v.blob = blob;
        handOff.Free(std::move(versions));
      }
      const Status ok = handOff.Finish();
      ASSERT_TRUE(ok) << ok.error().text();
      EXPECT_EQ(blob.use_count(), 1);
      // Finish may be called again (the end of the hand-off does): nothing more happens.
      EXPECT_TRUE(handOff.Finish());
    }
    EXPECT_EQ(index.pages(), count);
    EXPECT_EQ(site_test::IndexFiles(index), site_test::IndexFiles(want));
  }
}

// A run without a search index still hands its records over.
TEST(HandOff, WithoutAnIndexRecordsAreStillFreed) {
  auto blob = std::make_shared<site_test::CountingBlob>("text");
  HandOff handOff(nullptr, true);
  std::vector<Version> versions(1, testing::MakeVersion(""));
  versions[0].blob = blob;
  handOff.Free(std::move(versions));
  EXPECT_TRUE(handOff.Finish());
  EXPECT_EQ(blob.use_count(), 1);
}

}  // namespace
}  // namespace quillbook::run
