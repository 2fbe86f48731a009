// The navigation tree: placement, levels, links, texts, identifiers, order.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "site/menu.hpp"
#include "site/uuid.hpp"
#include "site_fixture.hpp"

namespace quillbook::site {
namespace {

using testing::MakeFile;
using testing::MakeFileWith;
using testing::MakeVersion;

// The names of an item's children, in order.
std::vector<std::string> Names(const MenuItem& item) {
  std::vector<std::string> names;
  for (const auto& c : item.Children) names.push_back(c->Name);
  return names;
}

// The child of `item` named `name` of the given kind, or nullptr.
const MenuItem* Child(const MenuItem& item, const std::string& name, bool page) {
  for (const auto& c : item.Children) {
    // A page and a folder may share a name under one parent, so the name alone is not enough to
    // pick the child.
    if (c->Name == name && c->Page == page) return c.get();
  }
  return nullptr;
}

// The 8-4-4-4-12 lower-case text of a UUID with the version-4 and RFC 4122 variant bits.
bool IsUuid4(const std::string& id) {
  // The length is settled first, which keeps the fixed indexes 14 and 19 below in range.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23. Everything else must
    // be a digit or a to f, so upper-case hex fails.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Index 14 opens the third group and holds the version. Index 19 opens the fourth, where the
  // variant bits 10xx leave only 8, 9, a or b.
  return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

TEST(GenerateMenu, NothingLiveGivesAnEmptyRoot) {
  // Three ways to have no page: no files at all, names that do not end in exactly ".md" (the match
  // is case-sensitive), and Markdown files marked deleted.
  const std::vector<std::vector<File>> cases = {
      {},
      {MakeFileWith("notes.MD"), MakeFileWith("notes.markdown"), MakeFileWith("logo.png"), MakeFileWith("README")},
      {MakeFileWith("gone.md", {""}, /*deleted=*/true), MakeFileWith("a/gone.md", {""}, true)},
  };
  for (const auto& files : cases) {
    const MenuItem root = GenerateMenu(files);
    EXPECT_TRUE(root.Children.empty());
    EXPECT_TRUE(root.ID.empty());
    EXPECT_TRUE(root.Name.empty());
    EXPECT_FALSE(root.Page);
    EXPECT_EQ(root.File, nullptr);
  }
}

TEST(GenerateMenu, SkipsDeletedAndNonMarkdownFiles) {
  const std::vector<File> files = {MakeFileWith("keep.md"),  MakeFileWith("gone.md", {""}, true),
                                   MakeFileWith("notes.MD"), MakeFileWith("notes.markdown"),
                                   MakeFileWith("logo.png"), MakeFileWith("img/logo.png")};
  const MenuItem root = GenerateMenu(files);
  // The single name also shows that img/logo.png leaves no "img" folder behind: a folder appears
  // only when a live page lies below it.
  EXPECT_EQ(Names(root), std::vector<std::string>{"keep"});
}

TEST(GenerateMenu, PlacesPagesWithLevelsAndLinks) {
  const std::vector<File> files = {MakeFileWith("Start.md"), MakeFileWith("guide/setup/install.md"),
                                   MakeFileWith("a//b.md"), MakeFileWith("my notes/a b.md")};
  const MenuItem root = GenerateMenu(files);

  const MenuItem* start = Child(root, "Start", true);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Level, 0);
  EXPECT_EQ(start->Link, "/Start.html");
  // The item points at the element of the caller's vector, not at a copy, so `files` must outlive
  // the menu and must not reallocate while the menu is in use.
  EXPECT_EQ(start->File, &files[0]);
  EXPECT_TRUE(start->ID.empty());
  EXPECT_TRUE(start->Text.empty());
  EXPECT_TRUE(start->Children.empty());

  const MenuItem* guide = Child(root, "guide", false);
  ASSERT_NE(guide, nullptr);
  // Levels start at 0 for the root's children and grow by one per folder, so
  // guide/setup/install.md gives 0, 1 and 2.
  EXPECT_EQ(guide->Level, 0);
  EXPECT_EQ(guide->Text, "Guide");
  EXPECT_EQ(guide->File, nullptr);
  EXPECT_TRUE(guide->Link.empty());
  const MenuItem* setup = Child(*guide, "setup", false);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->Level, 1);
  EXPECT_EQ(setup->Text, "Setup");
  const MenuItem* install = Child(*setup, "install", true);
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->Level, 2);
  EXPECT_EQ(install->Link, "/guide/setup/install.html");

  // An empty folder element places the page right there.
  const MenuItem* a = Child(root, "a", false);
  ASSERT_NE(a, nullptr);
  const MenuItem* b = Child(*a, "b", true);
  ASSERT_NE(b, nullptr);
  // The empty element adds no level, yet the link keeps both slashes. Counting slashes in a link
  // therefore does not give the level.
  EXPECT_EQ(b->Level, 1);
  EXPECT_EQ(b->Link, "/a//b.html");

  const MenuItem* notes = Child(root, "my notes", false);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->Text, "My Notes");
  ASSERT_EQ(notes->Children.size(), 1u);
  EXPECT_EQ(notes->Children[0]->Link, "/my notes/a b.html");
}

TEST(GenerateMenu, PageNameIsTheLatestTitle) {
  const std::vector<File> files = {
      MakeFile("x.md", {MakeVersion("title: Old\n---\n"), MakeVersion("title: New\n---\n")}),
      MakeFileWith("y.md", {"title:\n---\n"}), MakeFileWith("z.md", {"no header"})};
  const MenuItem root = GenerateMenu(files);
  // The last version decides, so x.md is "New". A title that is present but empty gives an empty
  // name, while a file without a header falls back to its own name, "z". All three share the
  // default position, so the order is by name and the empty one comes first.
  EXPECT_EQ(Names(root), (std::vector<std::string>{"", "New", "z"}));
}

TEST(GenerateMenu, FolderTextsAreTitleCased) {
  // A letter is raised at the start and after a space, hyphen or dot, but not after an underscore,
  // hence "Api_docs". Letters inside a word keep their case, as in "ReadMe", and a leading
  // two-byte é becomes É.
  const std::vector<File> files = {MakeFileWith("my-notes/a.md"),   MakeFileWith("api_docs/a.md"),
                                   MakeFileWith("2024 plans/a.md"), MakeFileWith("readMe/a.md"),
                                   MakeFileWith("x.y/a.md"),        MakeFileWith("\xC3\xA9lan vital/a.md")};
  const MenuItem root = GenerateMenu(files);
  // A set leaves the sibling order out of this test; only the texts matter here.
  std::set<std::string> texts;
  for (const auto& c : root.Children) texts.insert(c->Text);
  EXPECT_EQ(texts, (std::set<std::string>{"My-Notes", "Api_docs", "2024 Plans", "ReadMe", "X.Y", "\xC3\x89lan Vital"}));
}

// Every folder's id, by its path from the top ("a/b").
std::map<std::string, std::string> FolderIdsByPath(const MenuItem& root) {
  std::map<std::string, std::string> ids;
  // An explicit stack replaces recursion, so the depth of the tree does not use up the call stack.
  // The raw pointers stay valid because the caller's root owns the items throughout.
  std::vector<std::pair<const MenuItem*, std::string>> pending{{&root, ""}};
  while (!pending.empty()) {
    // The pair is copied out before the pop. A reference would dangle after pop_back, and again
    // when emplace_back below reallocates.
    const auto [item, path] = pending.back();
    pending.pop_back();
    for (const auto& c : item->Children) {
      if (c->Page) {
        EXPECT_TRUE(c->ID.empty());
        continue;
      }
      // The root has an empty path, so top-level folders get their bare name without a leading
      // slash.
      const std::string own = path.empty() ? c->Name : path + "/" + c->Name;
      ids[own] = c->ID;
      pending.emplace_back(c.get(), own);
    }
  }
  return ids;
}

TEST(GenerateMenu, FolderIdsFollowFromTheirPaths) {
  const std::vector<File> files = {MakeFileWith("a/x.md"), MakeFileWith("a/b/y.md"), MakeFileWith("c/z.md"),
                                   MakeFileWith("b/w.md"), MakeFileWith("c/a/b/v.md")};
  const auto ids = FolderIdsByPath(GenerateMenu(files));
  // The six are a, a/b, b, c, c/a and c/a/b. Folder c/a holds no page itself and exists only as a
  // step on the way to c/a/b.
  ASSERT_EQ(ids.size(), 6u);
  std::set<std::string> distinct;
  for (const auto& [path, id] : ids) {
    EXPECT_TRUE(IsUuid4(id)) << path << ": " << id;
    distinct.insert(id);
  }
  EXPECT_EQ(distinct.size(), ids.size()) << "one id per folder, also for equal names elsewhere";
  // The same folders in another list order, with other files, keep their ids.
  const std::vector<File> other = {MakeFileWith("c/a/b/q.md"), MakeFileWith("b/w.md"), MakeFileWith("a/b/y.md"),
                                   MakeFileWith("c/z.md"),     MakeFileWith("a/x.md"), MakeFileWith("d/n.md")};
  auto again = FolderIdsByPath(GenerateMenu(other));
  // "d" is the only folder that the second list adds; without it both maps must match path by path
  // and id by id.
  again.erase("d");
  EXPECT_EQ(again, ids);
}

TEST(FolderIds, AClashTakesTheNextAttemptInOrder) {
  // A hash under which the top-level names "p" and "q" clash.
  const FolderIds::Hash clashing = [](std::string_view name) {
    // Other names hash to themselves, so each expected id below shows exactly which text was
    // handed to the hash.
    return name == "p" || name == "q" ? std::string("same") : std::string(name);
  };
  FolderIds ids(clashing);
  EXPECT_EQ(ids.For("", "p"), "same");
  // "q" hashes to "same", which "p" already holds, so the next attempt hashes the name, a zero
  // byte and "1". The length 3 keeps the text from ending at the zero byte, and the split literal
  // keeps "\0" and "1" from merging into one octal escape.
  EXPECT_EQ(ids.For("", "q"), std::string("q\0"
                                          "1",
                                          3));
  // With a non-empty first argument, here the id given to "p", the hashed text is that id, a slash
  // and the name.
  EXPECT_EQ(ids.For("same", "r"), "same/r");
  FolderIds again(clashing);
  // A new FolderIds has no ids taken yet. Asking in the opposite order swaps the results, so ids
  // after a clash depend on the order of the calls.
  EXPECT_EQ(again.For("", "q"), "same") << "the first asked keeps the hash";
  EXPECT_EQ(again.For("", "p"), std::string("p\0"
                                            "1",
                                            3));
}

TEST(NameUUID, IsTheSameForTheSameNameOnly) {
  EXPECT_EQ(NameUUID("guide"), NameUUID("guide"));
  EXPECT_NE(NameUUID("guide"), NameUUID("Guide"));
  // The explicit length makes a string of one zero byte. Without it both arguments would be empty
  // and the ids equal.
  EXPECT_NE(NameUUID(""), NameUUID(std::string("\0", 1)));
  EXPECT_TRUE(IsUuid4(NameUUID("")));
}

TEST(GenerateMenu, FilesOfOneFolderShareItsItem) {
  // "b" and "B" have equal keys, so their order shows the order of creation.
  const std::vector<File> files = {MakeFileWith("b/1.md"), MakeFileWith("B/2.md"), MakeFileWith("b/3.md")};
  const MenuItem root = GenerateMenu(files);
  ASSERT_EQ(Names(root), (std::vector<std::string>{"b", "B"}));
  // b/3.md joins the folder made for b/1.md although "B" was created in between, so the lookup
  // goes beyond the newest child and respects case.
  EXPECT_EQ(Names(*root.Children[0]), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Names(*root.Children[1]), (std::vector<std::string>{"2"}));
}

TEST(GenerateMenu, APageNeverStandsForAFolder) {
  // The page "guide" is the last child named "guide" when guide/b.md is placed;
  // the file still lands in the folder.
  const std::vector<File> files = {MakeFileWith("guide/a.md"), MakeFileWith("guide.md"), MakeFileWith("guide/b.md"),
                                   MakeFileWith("x/guide.md"), MakeFileWith("x/guide/c.md")};
  const MenuItem root = GenerateMenu(files);
  const MenuItem* folder = Child(root, "guide", false);
  const MenuItem* page = Child(root, "guide", true);
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Names(*folder), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(page->Children.empty());
  const MenuItem* x = Child(root, "x", false);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(Child(*x, "guide", false), nullptr);
  EXPECT_EQ(Names(*Child(*x, "guide", false)), std::vector<std::string>{"c"});
}

struct OrderCase {
  const char* what;
  // The files live in the case because menu items point into them; they must last as long as the
  // menu built from them.
  std::vector<File> files;
  std::vector<std::string> order;  ///< the root's children after sorting
};

TEST(SortMenu, OrdersByPositionThenLowerCasedName) {
  // In the last case "order: x" is no number, so a.md falls back to 1500 and lands after c.md at
  // 1499, while -3 is accepted and comes first. Accented names follow ASCII because their UTF-8
  // bytes, from 0xC3 here, are greater than "z" at 0x7A.
  const std::vector<OrderCase> cases = {
      {"folders at 1000 before pages at 1500, order 5 first",
       {MakeFileWith("zeta/p.md"), MakeFileWith("Alpha.md"), MakeFileWith("beta/p.md"),
        MakeFileWith("Omega.md", {"order: 5\n---\n"})},
       {"Omega", "beta", "zeta", "Alpha"}},
      {"order 1000 sorts among the folders by name",
       {MakeFileWith("b/p.md"), MakeFileWith("d/p.md"), MakeFileWith("c.md", {"order: 1000\n---\n"}),
        MakeFileWith("a.md")},
       {"b", "c", "d", "a"}},
      {"equal keys keep the visiting order",
       {MakeFileWith("x.md", {"title: beta\n---\n"}), MakeFileWith("y.md", {"title: Beta\n---\n"}),
        MakeFileWith("z.md", {"title: BETA\n---\n"})},
       {"beta", "Beta", "BETA"}},
      {"equal keys keep the visiting order, reversed input",
       {MakeFileWith("y.md", {"title: Beta\n---\n"}), MakeFileWith("x.md", {"title: beta\n---\n"})},
       {"Beta", "beta"}},
      {"digits before letters, accented letters after ASCII",
       {MakeFileWith("\xC3\xA9t\xC3\xA9.md"), MakeFileWith("zoo.md"), MakeFileWith("2024.md"),
        MakeFileWith("Apple.md")},
       {"2024", "Apple", "zoo", "\xC3\xA9t\xC3\xA9"}},
      {"negative and bad orders",
       {MakeFileWith("a.md", {"order: x\n---\n"}), MakeFileWith("b.md", {"order: -3\n---\n"}),
        MakeFileWith("c.md", {"order: 1499\n---\n"})},
       {"b", "c", "a"}},
  };
  for (const auto& c : cases) {
    const MenuItem root = GenerateMenu(c.files);
    EXPECT_EQ(Names(root), c.order) << c.what;
  }
}

TEST(SortMenu, OrdersEveryLevel) {
  const std::vector<File> files = {MakeFileWith("top/mid/z.md"), MakeFileWith("top/mid/a.md"), MakeFileWith("top/z.md"),
                                   MakeFileWith("top/mid/m.md", {"order: 1\n---\n"}), MakeFileWith("top/a.md")};
  const MenuItem root = GenerateMenu(files);
  const MenuItem& top = *root.Children.at(0);
  // The folder "mid" at 1000 precedes both pages at 1500, whose names then decide.
  EXPECT_EQ(Names(top), (std::vector<std::string>{"mid", "a", "z"}));
  EXPECT_EQ(Names(*top.Children.at(0)), (std::vector<std::string>{"m", "a", "z"}));
}

TEST(SortMenu, ReadsEachFileOnce) {
  // 64 siblings: a comparator that re-read the header block would read each
  // file about log2(64) times while sorting.
  std::vector<File> files;
  // The blobs are also kept here under their concrete type, so their read counters can be reached
  // after the menu is built.
  std::vector<std::shared_ptr<site_test::CountingBlob>> blobs;
  for (int i = 0; i < 64; ++i) {
    // 37 is odd and so shares no factor with 64, which makes the orders a permutation of 0 to 63.
    // They start 0, 37, 10, 47, so the input is far from sorted and has no ties.
    auto blob = std::make_shared<site_test::CountingBlob>("order: " + std::to_string((i * 37) % 64) + "\n---\n");
    blobs.push_back(blob);
    File f;
    f.Name = "p" + std::to_string(i) + ".md";
    Version v;
    v.blob = blob;
    f.Versions.push_back(v);
    files.push_back(f);
  }
  const MenuItem root = GenerateMenu(files);
  // The reads are summed before the position checks below, so nothing those calls might read can
  // enter the total.
  int total = 0;
  for (const auto& b : blobs) total += b->reads.load();
  EXPECT_EQ(total, 64);  // the title and the position from one read per file
  ASSERT_EQ(root.Children.size(), 64u);
  for (std::size_t i = 1; i < root.Children.size(); ++i) {
    EXPECT_LE(root.Children[i - 1]->GetMenuPosition(), root.Children[i]->GetMenuPosition());
  }
}

TEST(SortMenu, SortsAGivenListAndReturnsIt) {
  const std::vector<File> files = {MakeFileWith("b.md"), MakeFileWith("a.md")};
  std::vector<std::shared_ptr<MenuItem>> list;
  // The loop variable must be a reference: its address is stored in the item, and a copy would be
  // gone after each round.
  for (const auto& f : files) {
    auto item = std::make_shared<MenuItem>();
    item->Name = std::string(f.GetName());
    item->Page = true;
    item->File = &f;
    list.push_back(item);
  }
  // Neither file sets an order, so both have the same position and the names alone must swap the
  // two.
  const auto sorted = sortMenu(list);
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0]->Name, "a");
  EXPECT_EQ(sorted[1]->Name, "b");
}

// The first page in the menu's document order: into the first folder first.
TEST(FirstPage, IsTheFirstLinkTheMenuShows) {
  const struct {
    std::vector<File> files;
    const char* first;  // its Link; nullptr: none
  } cases[] = {
      {{}, nullptr},
      {{MakeFileWith("img/x.png")}, nullptr},
      {{MakeFileWith("Zeta.md"), MakeFileWith("guide/b.md"), MakeFileWith("guide/a.md")}, "/guide/a.html"},
      {{MakeFileWith("z.md"), MakeFileWith("empty/sub/deep/x.md"), MakeFileWith("a/")}, "/empty/sub/deep/x.html"},
      {{MakeFileWith("Alpha.md"), MakeFile("first.md", {MakeVersion("order: 1\n---\n")}), MakeFileWith("f/x.md")},
       "/first.html"},
  };
  for (const auto& c : cases) {
    const MenuItem menu = GenerateMenu(c.files);
    // The result points into `menu`, so the menu is held in a named variable for as long as the
    // page is used.
    const MenuItem* first = FirstPage(menu);
    if (!c.first) {
      EXPECT_EQ(first, nullptr);
      continue;
    }
    ASSERT_NE(first, nullptr) << c.first;
    EXPECT_EQ(first->Link, c.first);
  }
  std::string path;
  // 3000 nested folders would cost a recursive search 3000 stack frames, one per level, before it
  // met the only page.
  for (int i = 0; i < 3000; ++i) path += "d/";
  const std::vector<File> deep = {MakeFileWith(path + "x.md")};
  const MenuItem deepMenu = GenerateMenu(deep);
  const MenuItem* first = FirstPage(deepMenu);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Link, "/" + path + "x.html");
}

TEST(GenerateMenu, HandlesDeepFoldersWithoutRecursion) {
  std::string path;
  // Alternating names keep each folder different from its parent, so a lookup that mixed up
  // neighbouring levels would show.
  for (int i = 0; i < 2000; ++i) path += (i % 2 ? "b/" : "a/");
  const std::vector<File> files = {MakeFileWith(path + "deep.md"), MakeFileWith(path + "x/other.md")};
  const MenuItem root = GenerateMenu(files);
  // Folders (1000) come before pages (1500), so the first child leads down
  // the chain and, below its last folder, to "x".
  const MenuItem* item = &root;
  // 2000 steps reach the last folder of the chain, which holds the page "deep" and the folder "x";
  // step 2001 enters "x".
  for (int i = 0; i < 2001; ++i) {
    ASSERT_FALSE(item->Children.empty()) << i;
    item = item->Children.front().get();
  }
  EXPECT_EQ(item->Name, "x");
  ASSERT_EQ(item->Children.size(), 1u);
  // The page has 2001 folders above it, the 2000 of the chain and "x", and its level equals that
  // number.
  EXPECT_EQ(item->Children[0]->Level, 2001);
}

}  // namespace
}  // namespace quillbook::site
