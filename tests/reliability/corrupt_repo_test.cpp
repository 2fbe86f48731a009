// Damaged and unusual repositories: each is built with git, then broken on
// purpose, and the program must end with the right error text, the fatal line
// and exit status 1, or with the right result; never with a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "reliability/harness.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;

// A finished run on a repository, with where it wrote.
struct RunResult {
  Outcome outcome;
  std::string out;  ///< the output folder
};

// Runs the program on `repo`; a run longer than `timeout` seconds counts as a hang.
RunResult Generate(const TempDir& dir, const std::string& repo, int timeout = 60) {
  RunResult r;
  r.out = dir / "out";
  r.outcome = Quillbook(dir.path(), {"--path", repo, "--out", r.out}, timeout);
  return r;
}

// The run ended on its own (no signal, no timeout) and without a sanitizer report.
void ExpectCleanEnd(const Outcome& o) {
  EXPECT_FALSE(o.timed_out) << "the run hung";
  EXPECT_EQ(o.signal, 0) << "the run died of a signal\n" << o.err;
  EXPECT_EQ(o.err.find("Sanitizer"), std::string::npos) << o.err;
}

// The fatal line of an error text that starts with `prefix` (and holds a space, so it is quoted).
void ExpectFatalPrefix(const Outcome& o, const std::string& prefix) {
  EXPECT_EQ(LastLogLine(o.err).rfind("FTL Error wile generate Page error=\"" + prefix, 0), 0u) << o.err;
}

void ExpectFailure(const Outcome& o, const std::string& error) {
  ExpectCleanEnd(o);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(LastLogLine(o.err), FatalLine(error)) << o.err;
}

// A repository with one commit holding a.md, b.md and img/x.png.
std::string SmallHistory(const GitRepo& repo) {
  repo.Write("a.md", "title: A\n---\n# A\n");
  repo.Write("b.md", "---\nbody of b\n");
  repo.Write("img/x.png", "PNG");
  return repo.Commit("first\n");
}

void Truncate(const std::string& path, off_t size) {
  ::chmod(path.c_str(), 0644);
  ASSERT_EQ(::truncate(path.c_str(), size), 0) << path;
}

// Overwrites bytes of a file in place, starting at `at`.
void Overwrite(const std::string& path, std::streamoff at, const std::string& bytes) {
  ::chmod(path.c_str(), 0644);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.good()) << path;
  f.seekp(at);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string BlobId(const GitRepo& repo, const std::string& name) { return repo.Git({"rev-parse", "HEAD:" + name}); }

// Repositories that the reader must refuse, and the error each one gives.
TEST(CorruptRepoTest, DamagedObjectsEndTheRunWithTheirError) {
  struct Case {
    const char* what;
    std::function<void(const GitRepo&)> damage;
    std::string error;
  };
  const Case cases[] = {
      {"missing loose blob", [](const GitRepo& r) { fs::remove(r.ObjectPath(BlobId(r, "b.md"))); }, "object not found"},
      {"missing root tree",
       [](const GitRepo& r) {
         fs::remove(r.ObjectPath(r.Git({"rev-parse", "HEAD^{tree}"})));
       },
       "object not found"},
      {"missing HEAD commit",
       [](const GitRepo& r) {
         fs::remove(r.ObjectPath(r.Git({"rev-parse", "HEAD"})));
       },
       "Cant read git repro: object not found"},
      {"missing parent commit",
       [](const GitRepo& r) {
         const std::string parent = r.Git({"rev-parse", "HEAD"});
         r.Write("a.md", "second\n");
         r.Commit("second\n");
         fs::remove(r.ObjectPath(parent));
       },
       "Cant read git repro: object not found"},
      {"commit without a tree line",
       [](const GitRepo& r) {
         const std::string id = r.RawCommit("author A <a@b> 1 +0000\ncommitter A <a@b> 1 +0000\n\nno tree\n");
         r.SetMain(id);
       },
       "Cant read git repro: failed to parse commit <main>: missing tree"},
      {"HEAD names a branch that does not exist",
       [](const GitRepo& r) { WriteAll(r.git_dir() + "/HEAD", "ref: refs/heads/nowhere\n"); },
       "Cant read git repro: reference not found"},
      {"no HEAD at all", [](const GitRepo& r) { fs::remove(r.git_dir() + "/HEAD"); },
       "Cant read git repro: repository does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GitRepo repo(dir / "content");
    SmallHistory(repo);
    c.damage(repo);
    const RunResult r = Generate(dir, repo.dir());
    std::string error = c.error;  // "<main>" stands for the commit the branch names
    if (const auto at = error.find("<main>"); at != std::string::npos) {
      error.replace(at, 6, ReadAll(repo.git_dir() + "/refs/heads/main").substr(0, 40));
    }
    ExpectFailure(r.outcome, error);
    EXPECT_FALSE(fs::exists(r.out + "/output.css")) << "a failed run writes no stylesheet";
  }
}

// Bytes that are there but cannot be read: the run must fail, not publish an
// empty page or copy in their place.
TEST(CorruptRepoTest, UnreadableObjectsEndTheRun) {
  struct Case {
    const char* what;
    std::function<void(const GitRepo&)> damage;
    bool prefixed;  ///< the failure comes from reading commits (prefixed) or file contents
  };
  const Case cases[] = {
      {"corrupt zlib stream in a loose blob",
       [](const GitRepo& r) { Overwrite(r.ObjectPath(BlobId(r, "a.md")), 2, std::string(8, '\x55')); }, false},
      {"truncated loose blob", [](const GitRepo& r) { Truncate(r.ObjectPath(BlobId(r, "img/x.png")), 5); }, false},
      {"corrupt zlib stream in the HEAD commit",
       [](const GitRepo& r) {
         Overwrite(r.ObjectPath(r.Git({"rev-parse", "HEAD"})), 2, std::string(8, '\x55'));
       },
       true},
      {"garbage in place of a loose blob",
       [](const GitRepo& r) { WriteAll(r.ObjectPath(BlobId(r, "b.md")), "this is not zlib at all"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GitRepo repo(dir / "content");
    SmallHistory(repo);
    c.damage(repo);
    const RunResult r = Generate(dir, repo.dir());
    ExpectCleanEnd(r.outcome);
    EXPECT_EQ(r.outcome.status, 1) << r.outcome.err;
    const std::string last = LastLogLine(r.outcome.err);
    EXPECT_EQ(last.rfind("FTL Error wile generate Page error=", 0), 0u) << r.outcome.err;
    EXPECT_EQ(last.find("Cant read git repro") != std::string::npos, c.prefixed) << last;
    EXPECT_FALSE(fs::exists(r.out + "/output.css"));
  }
}

// Loose objects written byte by byte (zlib through python3, which the build
// setup installs): `body` is the inflated content, stored under `id`.
void WriteLooseObject(const GitRepo& repo, const std::string& id, const std::string& body) {
  RunOptions how;
  how.input = body;
  const std::string path = repo.ObjectPath(id);
  fs::create_directories(fs::path(path).parent_path());
  const Outcome o =
      RunProgram({"python3", "-c",
                  "import sys, zlib; open(sys.argv[1], 'wb').write(zlib.compress(sys.stdin.buffer.read()))", path},
                 how);
  ASSERT_EQ(o.status, 0) << o.err;
}

// Objects whose header lies about their size or type: the run must end
// cleanly, with an error or with what the object really holds.
TEST(CorruptRepoTest, LyingObjectHeaders) {
  struct Case {
    const char* what;
    std::string body;  ///< the inflated loose object
  };
  const std::string tail(200, 'z');
  const Case cases[] = {
      {"size smaller than the body", "blob 12" + std::string(1, '\0') + "this is a blob with a longer body " + tail},
      {"size larger than the body", "blob 9999" + std::string(1, '\0') + "short"},
      {"size that is no number", "blob x1" + std::string(1, '\0') + "short"},
      {"no header end", "blob 5 short"},
      {"unknown type", "bloc 5" + std::string(1, '\0') + "short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GitRepo repo(dir / "content");
    const std::string id = std::string("bf3d798a12d2bd09a73b1bbdec6fde6f9836f9a") + "c";
    WriteLooseObject(repo, id, c.body);
    const std::string tree = repo.Tree({{"100644", "x.md", id}, {"100644", "y.bin", id}});
    repo.SetMain(repo.MakeCommit(tree, {}, "m\n"));
    const RunResult r = Generate(dir, repo.dir());
    ExpectCleanEnd(r.outcome);
    EXPECT_TRUE(r.outcome.status == 0 || r.outcome.status == 1) << r.outcome.err;
    if (r.outcome.status == 1) {
      EXPECT_EQ(LastLogLine(r.outcome.err).rfind("FTL Error wile generate Page error=", 0), 0u) << r.outcome.err;
    }
  }
}

// A pack file cut short: whatever object the cut hits, the run fails cleanly.
TEST(CorruptRepoTest, TruncatedPackFile) {
  for (const double keep : {0.9, 0.5, 0.1}) {
    SCOPED_TRACE(keep);
    TempDir dir;
    GitRepo repo(dir / "content");
    SmallHistory(repo);
    repo.Write("c.md", std::string(20000, 'c'));
    repo.Commit("second\n");
    repo.Git({"repack", "-a", "-d", "-q"});
    repo.Git({"prune-packed"});
    std::string pack;
    for (const auto& e : fs::directory_iterator(repo.git_dir() + "/objects/pack")) {
      if (e.path().extension() == ".pack") pack = e.path();
    }
    ASSERT_FALSE(pack.empty());
    Truncate(pack, static_cast<off_t>(static_cast<double>(fs::file_size(pack)) * keep));
    const RunResult r = Generate(dir, repo.dir());
    ExpectCleanEnd(r.outcome);
    EXPECT_EQ(r.outcome.status, 1) << r.outcome.err;
    EXPECT_EQ(LastLogLine(r.outcome.err).rfind("FTL Error wile generate Page error=", 0), 0u) << r.outcome.err;
  }
}

TEST(CorruptRepoTest, HeadHoldingGarbage) {
  for (const std::string& garbage :
       std::vector<std::string>{"garbage\n", "", "ref: \n", "ref: HEAD\n", std::string(5000, 'x'),
                                "0123456789abcdef0123456789abcdef0123456\n", "\xff\xfe\n"}) {
    SCOPED_TRACE(garbage.substr(0, 40));
    TempDir dir;
    GitRepo repo(dir / "content");
    SmallHistory(repo);
    WriteAll(repo.git_dir() + "/HEAD", garbage);
    const RunResult r = Generate(dir, repo.dir());
    ExpectCleanEnd(r.outcome);
    EXPECT_EQ(r.outcome.status, 1) << r.outcome.err;
    ExpectFatalPrefix(r.outcome, "Cant read git repro: ");
  }
}

// A ".git" file in place of the folder points at the data folder elsewhere.
TEST(CorruptRepoTest, GitFilePointers) {
  struct Case {
    std::string git_file;  ///< the content of content/.git
    std::string error;     ///< empty: the run succeeds
  };
  const Case cases[] = {
      {"gitdir: ../real/.git\n", ""},
      {"gitdir:    ../real/.git   \nsecond line\n", ""},
      {"garbage\n", "Cant read git repro: .git file has no gitdir:  prefix"},
      {"", "Cant read git repro: .git file has no gitdir:  prefix"},
      {"gitdir: ../nowhere\n", "Cant read git repro: repository does not exist"},
      {"gitdir: \n", "Cant read git repro: repository does not exist"},
      {"gitdir: " + std::string(5000, 'x') + "\n", ""},  // checked below: a clean failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.git_file.substr(0, 40));
    TempDir dir;
    GitRepo real(dir / "real");
    SmallHistory(real);
    WriteAll(dir / "content/.git", c.git_file);
    const RunResult r = Generate(dir, dir / "content");
    ExpectCleanEnd(r.outcome);
    if (c.git_file.size() > 4000) {
      EXPECT_EQ(r.outcome.status, 1);
      ExpectFatalPrefix(r.outcome, "Cant read git repro: ");
    } else if (c.error.empty()) {
      EXPECT_EQ(r.outcome.status, 0) << r.outcome.err;
      EXPECT_TRUE(fs::exists(r.out + "/output.css"));
    } else {
      ExpectFailure(r.outcome, c.error);
    }
  }
}

// Objects in alternate stores: read from there; loops and dangling entries
// change nothing; a lost alternate store loses its objects.
TEST(CorruptRepoTest, AlternateObjectStores) {
  TempDir dir;
  GitRepo origin(dir / "origin");
  SmallHistory(origin);
  GitRepo holder(dir / "holder");
  holder.Git({"clone", "-q", "--shared", origin.dir(), dir / "shared"});
  const std::string alternates = dir / "shared/.git/objects/info/alternates";
  ASSERT_TRUE(fs::exists(alternates));
  EXPECT_EQ(Generate(dir, dir / "shared").outcome.status, 0);

  const std::string own = dir / "shared/.git/objects";
  for (const std::string& extra :
       std::vector<std::string>{own, "../../.git/objects", "/nonexistent/objects", std::string(5000, 'x')}) {
    SCOPED_TRACE(extra.substr(0, 40));
    WriteAll(alternates, origin.git_dir() + "/objects\n" + extra + "\n");
    const RunResult r = Generate(dir, dir / "shared");
    ExpectCleanEnd(r.outcome);
    EXPECT_EQ(r.outcome.status, 0) << r.outcome.err;
    fs::remove_all(r.out);
  }
  fs::remove_all(origin.git_dir() + "/objects");
  ExpectFailure(Generate(dir, dir / "shared").outcome, "Cant read git repro: object not found");
}

// HEAD and `count - 1` further symbolic references, each naming the next, the
// last naming a branch with the commit.
void SymbolicChain(const GitRepo& repo, int count) {
  const std::string commit = repo.Git({"rev-parse", "HEAD"});
  auto name = [](int i) { return "refs/heads/s" + std::to_string(i); };
  WriteAll(repo.git_dir() + "/HEAD", "ref: " + name(1) + "\n");
  for (int i = 1; i < count; ++i) WriteAll(repo.git_dir() + "/" + name(i), "ref: " + name(i + 1) + "\n");
  WriteAll(repo.git_dir() + "/" + name(count), commit + "\n");
}

TEST(CorruptRepoTest, SymbolicReferenceChains) {
  struct Case {
    int symbolic;  ///< symbolic references, HEAD included
    int status;
  };
  for (const Case c : {Case{1024, 0}, Case{1025, 1}, Case{5000, 1}}) {
    SCOPED_TRACE(c.symbolic);
    TempDir dir;
    GitRepo repo(dir / "content");
    SmallHistory(repo);
    SymbolicChain(repo, c.symbolic);
    const RunResult r = Generate(dir, repo.dir());
    if (c.status == 0) {
      ExpectCleanEnd(r.outcome);
      EXPECT_EQ(r.outcome.status, 0) << r.outcome.err;
      EXPECT_TRUE(fs::exists(r.out + "/output.css"));
    } else {
      ExpectFailure(r.outcome, "Cant read git repro: max. recursion level reached");
    }
  }
  // A reference that names itself is a chain without end.
  TempDir dir;
  GitRepo repo(dir / "content");
  SmallHistory(repo);
  WriteAll(repo.git_dir() + "/HEAD", "ref: refs/heads/loop\n");
  WriteAll(repo.git_dir() + "/refs/heads/loop", "ref: refs/heads/loop\n");
  ExpectFailure(Generate(dir, repo.dir()).outcome, "Cant read git repro: max. recursion level reached");
}

// Folders `levels` deep: d/d/.../d/deep.md.
std::string DeepTree(const GitRepo& repo, int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += "d/";
  return repo.PathTree(path + "deep.md", "deep\n");
}

TEST(CorruptRepoTest, DeeplyNestedTrees) {
  {
    SCOPED_TRACE("1025 levels: too deep");
    TempDir dir;
    GitRepo repo(dir / "content");
    repo.SetMain(repo.MakeCommit(DeepTree(repo, 1025), {}, "deep\n"));
    ExpectFailure(Generate(dir, repo.dir()).outcome, "maximum tree depth exceeded");
  }
  {
    SCOPED_TRACE("1024 levels: still read, and the page is written in its folder");
    TempDir dir;
    GitRepo repo(dir / "content");
    const std::string commit = repo.MakeCommit(DeepTree(repo, 1024), {}, "deep\n");
    repo.SetMain(commit);
    const RunResult r = Generate(dir, repo.dir(), 300);  // 1,024 nested menu levels take a while under ASan
    ExpectCleanEnd(r.outcome);
    ASSERT_EQ(r.outcome.status, 0) << r.outcome.err.substr(0, 2000);
    std::string folder = r.out;
    for (int i = 0; i < 1024; ++i) folder += "/d";
    EXPECT_TRUE(fs::exists(folder + "/deep_" + commit + ".html"));
  }
}

// Entry names that would leave the folder they stand in are passed over with
// everything below them; the rest of the tree is read.
TEST(CorruptRepoTest, EscapingTreeEntryNamesArePassedOver) {
  TempDir dir;
  GitRepo repo(dir / "content");
  const std::string evil =
      repo.Tree({{"100644", "evil.md", repo.Blob("evil\n")}, {"100644", "evil.png", repo.Blob("evil")}});
  const std::string ok = repo.Blob("---\nfine\n");
  const std::string root = repo.Tree({{"40000", "..", evil},
                                      {"40000", ".", evil},
                                      {"100644", "..", repo.Blob("dots")},
                                      {"40000", "", evil},
                                      {"40000", "a/..", evil},
                                      {"100644", "fine.md", ok},
                                      {"40000", "sub", repo.Tree({{"40000", "..", evil}, {"100644", "x.md", ok}})}});
  const std::string commit = repo.MakeCommit(root, {}, "names\n");
  repo.SetMain(commit);
  const RunResult r = Generate(dir, repo.dir());
  ExpectCleanEnd(r.outcome);
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
  // Exactly the two usable files, their links and the run's own files at the top; nothing beside `out`.
  std::map<std::string, std::string> want = {{"fine_" + commit + ".html", "file"},
                                             {"fine.html", "-> ./fine_" + commit + ".html"},
                                             {"sub", "dir"},
                                             {"sub/x_" + commit + ".html", "file"},
                                             {"sub/x.html", "-> ./x_" + commit + ".html"},
                                             {"output.css", "file"},
                                             {"index.html", "file"},
                                             {"404.html", "file"},
                                             {"search.js", "file"},
                                             {"letzte-aenderungen.html", "file"},
                                             {"letzte-aenderungen.xml", "file"}};
  want.merge(testing::SearchListing(2));
  EXPECT_EQ(testing::SearchNamesMasked(Listing(r.out)), want);
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir.path())) beside.push_back(e.path().filename());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"content", "out"}));
}

// A submodule's entry and anything inside it never appear.
TEST(CorruptRepoTest, SubmodulesArePassedOver) {
  TempDir dir;
  GitRepo inner(dir / "inner");
  inner.Write("inside.md", "inside\n");
  inner.Commit("inner\n");
  GitRepo repo(dir / "content");
  repo.Write("top.md", "---\ntop\n");
  repo.Git({"submodule", "add", "-q", "file://" + inner.dir(), "mod"});
  // And a submodule entry that names a commit this repository does not have.
  repo.Commit("with submodule\n");
  const std::string tree = repo.Tree({{"100644", ".gitmodules", BlobId(repo, ".gitmodules")},
                                      {"160000", "ghost", std::string(40, 'a')},
                                      {"160000", "mod", repo.Git({"rev-parse", "HEAD:mod"})},
                                      {"100644", "top.md", BlobId(repo, "top.md")}});
  const std::string commit = repo.MakeCommit(tree, {repo.Git({"rev-parse", "HEAD"})}, "ghost\n");
  repo.SetMain(commit);
  const RunResult r = Generate(dir, repo.dir());
  ExpectCleanEnd(r.outcome);
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
  for (const auto& [path, kind] : Listing(r.out)) {
    EXPECT_FALSE(path.starts_with("mod")) << path;
    EXPECT_EQ(path.find("ghost"), std::string::npos) << path;
    EXPECT_EQ(path.find("inside"), std::string::npos) << path;
  }
  EXPECT_TRUE(fs::exists(r.out + "/top.html"));
}

// A message in another encoding is shown byte for byte, not converted.
TEST(CorruptRepoTest, EncodingHeaderKeepsMessageBytes) {
  TempDir dir;
  GitRepo repo(dir / "content");
  const std::string tree = repo.Tree({{"100644", "page.md", repo.Blob("---\nbody\n")}});
  const std::string message = "Caf\xe9 cr\xe8me \x80\xff\n";
  const std::string commit = repo.RawCommit("tree " + tree +
                                            "\nauthor J\xf6rg <j@example.org> 1700000000 +0100\n"
                                            "committer J <j@example.org> 1700000000 +0100\n"
                                            "encoding ISO-8859-1\n\n" +
                                            message);
  repo.SetMain(commit);
  const RunResult r = Generate(dir, repo.dir());
  ExpectCleanEnd(r.outcome);
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
  const std::string page = ReadAll(r.out + "/page_" + commit + ".html");
  EXPECT_NE(page.find("Caf\xe9 cr\xe8me \x80\xff"), std::string::npos) << "the message bytes are kept";
  EXPECT_NE(page.find("J\xf6rg"), std::string::npos) << "the author name bytes are kept";
}

// Author lines without e-mail, time or offset give the documented fallbacks.
TEST(CorruptRepoTest, UnusualAuthorLines) {
  struct Case {
    std::string author;
    std::string shown;  ///< "from <name> at <date>" as the page writes it
  };
  const Case cases[] = {
      {"No Mail 1700000000 +0100", "from  at 0001-01-01 00:00:00 &#43;0000 UTC"},
      {"Jane <jane@example.org>", "from Jane at 0001-01-01 00:00:00 &#43;0000 UTC"},
      {"Jane <jane@example.org> 1700000000", "from Jane at 2023-11-14 22:13:20 &#43;0000 UTC"},
      {"Jane <jane@example.org> 1700000000 -0130", "from Jane at 2023-11-14 20:43:20 -0130 -0130"},
      {"  Jane  Doe   <j> 1700000000 +0000", "from Jane  Doe at 2023-11-14 22:13:20 &#43;0000 &#43;0000"},
      {"<script>alert(1)</script> <x> 1 +0000", "from &lt;script&gt;alert(1)&lt;/script&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author);
    TempDir dir;
    GitRepo repo(dir / "content");
    const std::string tree = repo.Tree({{"100644", "p.md", repo.Blob("---\nbody\n")}});
    const std::string commit = repo.MakeCommit(tree, {}, "m\n", c.author);
    repo.SetMain(commit);
    const RunResult r = Generate(dir, repo.dir());
    ExpectCleanEnd(r.outcome);
    ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
    const std::string page = ReadAll(r.out + "/p_" + commit + ".html");
    EXPECT_NE(page.find(c.shown), std::string::npos) << page.substr(0, 4000);
  }
}

// A missing sub-folder tree is reported like a missing root tree: dropping
// the files after it would mark them deleted.
TEST(CorruptRepoTest, MissingSubtreeIsReported) {
  TempDir dir;
  GitRepo repo(dir / "content");
  const std::string blob = repo.Blob("---\nx\n");
  const std::string missing = std::string(40, 'b');
  const std::string tree = repo.Tree({{"100644", "a.md", blob}, {"40000", "b", missing}, {"100644", "c.md", blob}});
  repo.SetMain(repo.MakeCommit(tree, {}, "m\n"));
  const RunResult r = Generate(dir, repo.dir());
  ExpectFailure(r.outcome, "object not found");
  EXPECT_FALSE(fs::exists(r.out + "/output.css"));
}

// A 100 MB file is copied whole, with memory that stays a small multiple of it.
TEST(CorruptRepoTest, HundredMegabyteBlob) {
  TempDir dir;
  GitRepo repo(dir / "content");
  const std::string big = dir / "big.bin";
  { std::ofstream(big, std::ios::binary); }
  constexpr off_t kSize = 100 * 1024 * 1024;
  ASSERT_EQ(::truncate(big.c_str(), kSize), 0);  // sparse: costs no disk until copied
  const std::string blob = repo.Git({"hash-object", "-w", big});
  fs::remove(big);
  const std::string tree = repo.Tree({{"100644", "big.bin", blob}, {"100644", "a.md", repo.Blob("---\nsmall\n")}});
  const std::string commit = repo.MakeCommit(tree, {}, "big\n");
  repo.SetMain(commit);
  const RunResult r = Generate(dir, repo.dir(), 300);
  ExpectCleanEnd(r.outcome);
  ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
  EXPECT_EQ(fs::file_size(r.out + "/big_" + commit + ".bin"), static_cast<std::uintmax_t>(kSize));
  const long rss_mb = r.outcome.max_rss_kb / 1024;
  RecordProperty("max_rss_mb", std::to_string(rss_mb));
  std::printf("100 MB blob: peak memory %ld MB\n", rss_mb);
  EXPECT_LT(rss_mb, 1000) << "memory grows far beyond the blob";
}

}  // namespace
}  // namespace quillbook::reliability
