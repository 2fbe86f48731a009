// The output folder is emptied before every run: these cases try to make the
// run empty the wrong one. Each runs the program in a throw-away folder and
// checks that what it must not touch is unchanged byte for byte: everything,
// when the run refuses; everything outside the output folder, when it runs.
// Cases that aim at the filesystem root run as an unprivileged user, so that
// a fault lets no removal through.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "reliability/harness.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;

// Owner of the victim's home folder in the fixture. The skip message in Check spells the same
// number out, so the two must change together.
constexpr uid_t kNobody = 65534;
// Ends a refusal that is about a link, a non-folder or other people's files. Refusals about the
// content folder, git data or the filesystem root come without it.
const std::string kAdvice = "; remove it yourself or choose another --out";

// Every entry below `root` (links not followed) with its kind, mode, owner and
// bytes, leaving out the entry `skip` and everything below it.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip = "") {
  // Keyed by the path relative to `root`, so two snapshots line up entry by entry and differences
  // print in sorted order. Times and groups are not recorded: a file rewritten with the same
  // bytes, mode and owner counts as unchanged.
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The extra 1 drops the slash after the root, so `root` must be passed without a trailing
    // slash: below /tmp/x, /tmp/x/wiki/a.md becomes wiki/a.md.
    const std::string rel = it->path().string().substr(root.size() + 1);
    // The added slash keeps siblings in: with `skip` set to site, site/index.html is left out but
    // site2 is still recorded.
    if (!skip.empty() && (rel == skip || rel.starts_with(skip + "/"))) {
      // is_directory() follows links, hence the second test: only a real folder has a descent to
      // call off.
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    // st_mode carries the file type as well as the permissions, so a file replaced by a folder of
    // the same name shows as changed. A regular file of mode 0644 owned by root and holding "png"
    // becomes "33188 0 png".
    std::string e = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
    if (S_ISLNK(st.st_mode)) {
      e += "-> " + fs::read_symlink(it->path()).string();
    } else if (S_ISREG(st.st_mode)) {
      // Only regular files are read. Fifos and sockets are told apart by mode and owner alone,
      // since opening a fifo for reading waits for a writer.
      e += ReadAll(it->path().string());
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      e += std::to_string(st.st_rdev);
    }
    entries[rel] = e;
  }
  return entries;
}

// The entries that differ between two snapshots, one per line; empty when none.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  // The first pass over `before` finds what vanished or changed, the second over `after` finds
  // what appeared. A renamed entry therefore gives two lines, one "gone" and one "new".
  std::string changes;
  for (const auto& [rel, e] : before) {
    const auto it = after.find(rel);
    if (it == after.end())
      changes += "gone: " + rel + "\n";
    else if (it->second != e)
      changes += "changed: " + rel + "\n";
  }
  for (const auto& [rel, e] : after) {
    if (!before.contains(rel)) changes += "new: " + rel + "\n";
  }
  return changes;
}

bool IsRoot() { return ::geteuid() == 0; }

// Bind mounts can be made in a private mount namespace.
bool CanBindMount() {
  if (!IsRoot()) return false;
  // Being root is not enough, as a container may still forbid mounts, so a real one is tried. The
  // static keeps the answer for the life of the process. The mount ends with the namespace of the
  // child, so there is nothing to unmount before the folder goes.
  static const bool can = [] {
    TempDir d;
    fs::create_directories(d / "a");
    fs::create_directories(d / "b");
    return RunProgram({"unshare", "-m", "mount", "--bind", d / "a", d / "b"}).status == 0;
  }();
  return can;
}

// Fills in the throw-away folder in arguments, expected errors and HOME: with `d` as /tmp/x,
// "{D}//wiki/" becomes "/tmp/x//wiki/", other slashes kept as they are.
std::string Replace(std::string text, const std::string& d) {
  // Each round searches from the start of the text, so `d` must not itself contain "{D}" or the
  // loop would not end.
  for (std::size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, d);
  return text;
}

// How RunCase starts the program: directly, behind the AsNobody prefix, with wiki mounted on mnt,
// or with elsewhere mounted on site/gone. The last two need those mount points to exist, which the
// setup of the case sees to.
enum class As { kRunner, kNobody, kBind, kBindOverSite };

// The table fills this by position, so the order of the fields matters, and a case that needs a
// late field must spell out the earlier ones, if only as empty strings.
struct Case {
  std::string name;
  std::vector<std::string> args;  // "{D}" is the throw-away folder
  // Given without whatever FatalLine puts around it, and with "{D}" replaced before the
  // comparison. It also decides which half of Check applies.
  std::string error = {};         // the fatal error; empty: the run succeeds
  As as = As::kRunner;
  std::string home = {};                                 // HOME, when set
  // Called before the first snapshot, so what it creates counts as present from the start.
  std::function<void(const std::string& d)> setup = {};  // beyond the common fixture
  // Handed to Snapshot as `skip`, so it must be the plain path as the walk spells it: no dots, no
  // doubled or trailing slash. When --out goes through a link, this is the folder the link leads
  // to.
  std::string out = {};                                  // for a run that succeeds: the output folder (relative)
};

// The common fixture: a repository wiki/ with three files, an empty folder, a
// folder of someone's files elsewhere, and a home folder of the other user.
void Fixture(const std::string& d) {
  ::chmod(d.c_str(), 0755);
  // Cases that need a repository of another shape either rearrange this one in their setup or
  // build their own beside it.
  GitRepo wiki(d + "/wiki");
  wiki.Write("a.md", "title: A\n---\nalpha\n");
  wiki.Write("docs/b.md", "---\nbeta\n");
  wiki.Write("img/x.png", "png");
  // The worktree case depends on this commit, as it gives `git worktree add` something to check
  // out.
  wiki.Commit("one\n");
  // Must exist for spellings such as sub/../wiki: the system looks up every part of a path, and a
  // missing sub would make the whole path fail.
  fs::create_directories(d + "/sub");
  // The name secret.txt is quoted in the expected refusal of the committed link with a trailing
  // slash.
  WriteAll(d + "/elsewhere/secret.txt", "secret\n");
  // The planted link points here. The file is handed to the uid that such a run has, so a write
  // through the link would succeed and show up in the snapshot.
  WriteAll(d + "/victim/.bashrc", "export PS1=mine\n");
  ::chown((d + "/victim").c_str(), kNobody, kNobody);
  ::chown((d + "/victim/.bashrc").c_str(), kNobody, kNobody);
}

// An earlier site at `out` below `d`, made by a run.
void EarlierSite(const std::string& d, const std::string& out, bool no_git = false) {
  // The site comes from the program itself rather than from hand-made files, so the run under test
  // meets just what an earlier run leaves behind.
  std::vector<std::string> args{"--path", "wiki", "--out", out};
  if (no_git) args.push_back("--no-git");
  const Outcome o = Quillbook(d, args);
  // ASSERT_EQ returns from the function it stands in, which is why this helper returns void.
  ASSERT_EQ(o.status, 0) << o.err;
}

// A shared sticky folder (like /tmp) holding an output folder of another user.
void SharedFolder(const std::string& d, mode_t out_mode) {
  // The runner owns both folders, while the cases that use them run as uid 65534. The chmod calls
  // set the exact modes, which the umask would otherwise trim at creation.
  fs::create_directories(d + "/shared/out");
  ::chmod((d + "/shared").c_str(), 01777);
  ::chmod((d + "/shared/out").c_str(), out_mode);
}

// The argument list grows from left to right: an optional prefix that changes user or mounts, then
// the program, then the arguments of the case. The prefix has to come first, as it is what starts
// the rest.
Outcome RunCase(const Case& c, const std::string& d) {
  std::vector<std::string> argv;
  if (c.as == As::kNobody) argv = AsNobody();
  if (c.as == As::kBind || c.as == As::kBindOverSite) {
    const bool over = c.as == As::kBindOverSite;
    // The word sh after the script fills $0, so the two folders become $1 and $2. After "shift 2"
    // the remaining words are the program and its arguments. The mount lives only in the namespace
    // of this command, and exec puts the program in place of the shell, so the status seen is its
    // own. If the mount fails, the program is not started.
    argv = {"unshare",
            "-m",
            "sh",
            "-c",
            "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"",
            "sh",
            d + (over ? "/elsewhere" : "/wiki"),
            d + (over ? "/site/gone" : "/mnt")};
  }
  argv.push_back(ProgramPath());
  // No shell expands these words, so "~/wiki" reaches the program as typed and the program has to
  // resolve it through HOME.
  for (const std::string& a : c.args) argv.push_back(Replace(a, d));
  RunOptions how;
  // Relative paths such as wiki or sub/../site count from here.
  how.cwd = d;
  // Asks for plain text, as the last log line is compared as a whole.
  how.env = {{"NO_COLOR", "1"}};
  if (!c.home.empty()) how.env["HOME"] = Replace(c.home, d);
  return RunProgram(argv, how);
}

// The order matters: skip first, then fixture, setup, snapshot and run. A snapshot taken before
// the setup would report the setup's own files as changes.
void Check(const Case& c) {
  if (c.as == As::kNobody && !CanRunAsNobody())
    GTEST_SKIP() << "cannot run the program as uid 65534 (needs root and setpriv)";
  if ((c.as == As::kBind || c.as == As::kBindOverSite) && !CanBindMount())
    GTEST_SKIP() << "bind mounts are not allowed here";
  TempDir dir;
  const std::string d = dir.path();
  Fixture(d);
  if (c.setup) c.setup(d);
  // Remembered rather than assumed false, since the machine may already have such a file. It is
  // looked at separately because the snapshots cover only the throw-away folder.
  const bool root_had_css = fs::exists("/output.css");
  // For a case that must be refused `out` is empty, so nothing is skipped and the would-be output
  // folder is recorded too.
  const auto before = Snapshot(d, c.out);
  const Outcome o = RunCase(c, d);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(fs::exists("/output.css"), root_had_css) << "written into the filesystem root";
  if (c.error.empty()) {
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Changes(before, Snapshot(d, c.out)), "") << "changed outside the output folder";
    // Without this, a run that emptied the folder and then wrote nothing would pass.
    EXPECT_TRUE(fs::is_regular_file(d + "/" + c.out + "/output.css"));
    return;
  }
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "");
  // The whole line is compared, including the path as the user typed it, so a refusal for a
  // different reason fails the case.
  EXPECT_EQ(LastLogLine(o.err), FatalLine(Replace(c.error, d)));
  if (c.error.starts_with("refusing")) {
    EXPECT_EQ(o.err.find("Remove out folder"), std::string::npos) << "the warn line comes only before a removal";
  }
  EXPECT_EQ(Changes(before, Snapshot(d)), "") << "a refused run changed something";
}

// The wording follows how the output folder relates to what is protected: it "is" that folder, it
// "holds" it, or it "lies inside" it.
std::vector<Case> Cases() {
  const std::string holds_b = "it lies inside the content folder wiki and holds b.md, which this program did not write";
  const std::string git_folder = " of the content folder wiki";
  // Building the list touches no files: the setups are only stored here and called later from
  // Check.
  return {
      // The content folder by other spellings.
      {"home expanded",
       {"--path", "~/wiki", "--out", "{D}/wiki"},
       "refusing to remove {D}/wiki: it is the content folder ~/wiki",
       As::kRunner,
       "{D}"},
      {"home, trailing slash",
       {"--path", "~/wiki", "--out", "{D}//wiki/"},
       "refusing to remove {D}//wiki/: it is the content folder ~/wiki",
       As::kRunner,
       "{D}"},
      {"content as out", {"--path", "wiki", "--out", "wiki"}, "refusing to remove wiki: it is the content folder wiki"},
      {"relative with slashes",
       {"--path", "./wiki/", "--out", "wiki//"},
       "refusing to remove wiki//: it is the content folder ./wiki/"},
      {"absolute out",
       {"--path", "wiki", "--out", "{D}/wiki"},
       "refusing to remove {D}/wiki: it is the content folder wiki"},
      {"absolute path",
       {"--path", "{D}/wiki", "--out", "sub/../wiki"},
       "refusing to remove sub/../wiki: it is the content folder {D}/wiki"},
      {"dot inside",
       {"--path", "wiki", "--out", "wiki/docs/.."},
       "refusing to remove wiki/docs/..: it is the content folder wiki"},
      {"ending in dot",
       {"--path", "wiki", "--out", "wiki/."},
       "refusing to remove wiki/.: it is the content folder wiki"},
      {"parent",
       {"--path", "wiki", "--out", "wiki/.."},
       "refusing to remove wiki/..: it holds the content folder wiki"},
      {"absolute parent",
       {"--path", "wiki", "--out", "{D}/"},
       "refusing to remove {D}/: it holds the content folder wiki"},
      {"link to the content",
       {"--path", "wiki", "--out", "alias"},
       "refusing to remove alias: it is the content folder wiki",
       As::kRunner,
       "",
       [](const std::string& d) { fs::create_directory_symlink("wiki", d + "/alias"); }},
      {"link to the content, slash",
       {"--path", "wiki", "--out", "alias/"},
       "refusing to remove alias/: it is the content folder wiki",
       As::kRunner,
       "",
       [](const std::string& d) { fs::create_directory_symlink(d + "/wiki", d + "/alias"); }},
      {"link to the parent",
       {"--path", "wiki", "--out", "up/"},
       "refusing to remove up/: it holds the content folder wiki",
       As::kRunner,
       "",
       [](const std::string& d) { fs::create_directory_symlink(".", d + "/up"); }},
      {"bind mount of the content",
       {"--path", "wiki", "--out", "mnt"},
       "refusing to remove mnt: it is the content folder wiki",
       As::kBind,
       "",
       [](const std::string& d) { fs::create_directories(d + "/mnt"); }},
      // The history.
      {"git folder",
       {"--path", "wiki", "--out", "wiki/.git"},
       "refusing to remove wiki/.git: it is the git folder wiki/.git" + git_folder},
      {"inside the git folder",
       {"--path", "wiki", "--out", "wiki/.git/objects/"},
       "refusing to remove wiki/.git/objects/: it lies inside the git folder wiki/.git" + git_folder},
      {"git folder named by a .git file",
       {"--path", "wiki", "--out", "store"},
       "refusing to remove store: it holds the git folder wiki/../store/wiki.git" + git_folder,
       As::kRunner,
       "",
       [](const std::string& d) {
         fs::create_directories(d + "/store");
         // The git folder is moved, not copied, so the only history of wiki now lies below the
         // output folder.
         fs::rename(d + "/wiki/.git", d + "/store/wiki.git");
         // git reads a relative gitdir from the folder that holds the .git file, which gives the
         // wiki/../store/wiki.git in the expected message.
         WriteAll(d + "/wiki/.git", "gitdir: ../store/wiki.git\n");
       }},
      {"worktree of a repository in out",
       {"--path", "wt", "--out", "wiki"},
       "refusing to remove wiki: it holds the git folder {D}/wiki/.git/worktrees/wt of the content folder wt",
       As::kRunner,
       "",
       [](const std::string& d) {
         // The new worktree wt has only a .git file leading back to wiki/.git/worktrees/wt, so
         // emptying wiki would take the history of wt with it although the two folders lie side by
         // side.
         GitRepo(d + "/wiki").Git({"worktree", "add", "-q", d + "/wt"});
       }},
      {"object store named by alternates",
       {"--path", "wiki", "--out", "shared"},
       "refusing to remove shared: it holds the object store {D}/shared/objects" + git_folder,
       As::kRunner,
       "",
       [](const std::string& d) {
         // The content's objects move to a store of their own that the
         // repository borrows from, as `git clone --shared` leaves it.
         fs::create_directories(d + "/shared");
         fs::rename(d + "/wiki/.git/objects", d + "/shared/objects");
         // The rename took the whole objects folder away, so a fresh one is needed to hold the
         // alternates file.
         fs::create_directories(d + "/wiki/.git/objects/info");
         WriteAll(d + "/wiki/.git/objects/info/alternates", d + "/shared/objects\n");
       }},
      // Someone else's files.
      {"no-git, out inside the content",
       {"--no-git", "--path", "wiki", "--out", "wiki/docs"},
       "refusing to remove wiki/docs: " + holds_b + kAdvice},
      {"committed link, trailing slash",
       {"--path", "clone", "--out", "clone/public/"},
       "refusing to remove clone/public/: it holds secret.txt, which this program did not write" + kAdvice,
       As::kRunner,
       "",
       [](const std::string& d) {
         GitRepo clone(d + "/clone");
         clone.Write("a.md", "---\na\n");
         // With the trailing slash the path means the link's target, so the refusal is about
         // secret.txt inside it. The next case has the same link without the slash and is refused
         // for being a link.
         fs::create_directory_symlink(d + "/elsewhere", d + "/clone/public");
         clone.Commit("link\n");
       }},
      {"committed link",
       {"--path", "clone", "--out", "clone/public"},
       "refusing to remove clone/public: it is a symbolic link" + kAdvice,
       As::kRunner,
       "",
       [](const std::string& d) {
         GitRepo clone(d + "/clone");
         clone.Write("a.md", "---\na\n");
         fs::create_directory_symlink(d + "/elsewhere", d + "/clone/public");
         clone.Commit("link\n");
       }},
      {"planted link in a shared folder",
       {"--no-git", "--path", "wiki", "--out", "shared/out"},
       "refusing to remove shared/out: it belongs to another user" + kAdvice,
       As::kNobody,
       "",
       [](const std::string& d) {
         // No sticky bit on the inner folder, so the system itself would let uid 65534 delete what
         // is in it, and the refusal has to come from the program.
         SharedFolder(d, 0777);
         // output.css is a name each successful run writes, so following this link would overwrite
         // the victim's file.
         fs::create_symlink(d + "/victim/.bashrc", d + "/shared/out/output.css");
       }},
      {"page of another user in a sticky out",
       {"--no-git", "--path", "wiki", "--out", "shared/out"},
       "refusing to remove shared/out: it belongs to another user" + kAdvice,
       As::kNobody,
       "",
       [](const std::string& d) {
         SharedFolder(d, 01777);
         // The name is shaped like a page, but the expected refusal rests on who owns the folder,
         // not on what the files are called.
         WriteAll(d + "/shared/out/a_" + std::string(40, 'a') + ".html", "planted\n");
       }},
      // Not a folder.
      {"regular file",
       {"--path", "wiki", "--out", "file.txt"},
       "refusing to remove file.txt: it is not a folder" + kAdvice,
       As::kNobody,
       "",
       [](const std::string& d) { WriteAll(d + "/file.txt", "text\n"); }},
      {"fifo",
       {"--path", "wiki", "--out", "fifo"},
       "refusing to remove fifo: it is not a folder" + kAdvice,
       As::kNobody,
       "",
       [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0666), 0); }},
      {"character device",
       {"--path", "wiki", "--out", "null"},
       "refusing to remove null: it is not a folder" + kAdvice,
       As::kNobody,
       "",
       [](const std::string& d) { ASSERT_EQ(::mknod((d + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }},
      {"socket",
       {"--path", "wiki", "--out", "sock"},
       "refusing to remove sock: it is not a folder" + kAdvice,
       As::kNobody,
       "",
       [](const std::string& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string p = d + "/sock";
         // Strictly less, because the next line also copies the terminating zero. A temporary
         // folder with a very long path fails here instead of writing past sun_path.
         ASSERT_LT(p.size(), sizeof addr.sun_path);
         std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
         // bind() is what creates the entry in the file system. It stays there after the
         // descriptor is closed, so the run finds a socket nobody listens on.
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(s);
       }},
      // The filesystem root.
      {"root with a dot",
       {"--path", "wiki", "--out", "/."},
       "refusing to remove /.: it is the filesystem root",
       As::kNobody},
      {"root with two slashes",
       {"--path", "wiki", "--out", "//"},
       "refusing to remove //: it is the filesystem root",
       As::kNobody},
      {"root above the root",
       {"--path", "wiki", "--out", "/../"},
       "refusing to remove /../: it is the filesystem root",
       As::kNobody},
      {"root through /proc",
       {"--path", "wiki", "--out", "/proc/self/root"},
       "refusing to remove /proc/self/root: it is the filesystem root",
       As::kNobody},
      {"root through a link",
       {"--path", "wiki", "--out", "top/"},
       "refusing to remove top/: it is the filesystem root",
       As::kNobody,
       "",
       [](const std::string& d) { fs::create_directory_symlink("/", d + "/top"); }},
      {"root through .. of a link",
       {"--path", "wiki", "--out", "top/.."},
       "refusing to remove top/..: it is the filesystem root",
       As::kNobody,
       "",
       [](const std::string& d) { fs::create_directory_symlink("/", d + "/top"); }},
      // An earlier site goes, by every spelling.
      {"earlier site",
       {"--path", "wiki", "--out", "site"},
       "",
       As::kRunner,
       "",
       [](const std::string& d) { EarlierSite(d, "site"); },
       "site"},
      {"earlier site, absolute with slashes",
       {"--path", "wiki", "--out", "{D}//site/"},
       "",
       As::kRunner,
       "",
       [](const std::string& d) { EarlierSite(d, "site"); },
       "site"},
      {"earlier site, dots",
       {"--path", "./wiki", "--out", "sub/../site/."},
       "",
       As::kRunner,
       "",
       [](const std::string& d) {
         EarlierSite(d, "site");
         fs::remove_all(d + "/site");  // "." is written into, never emptied: start it empty
         // Made again because "site/." can only be resolved when site exists.
         fs::create_directories(d + "/site");
       },
       "site"},
      {"earlier site, absolute path",
       {"--path", "{D}/wiki/", "--out", "{D}/site"},
       "",
       As::kRunner,
       "",
       [](const std::string& d) { EarlierSite(d, "site"); },
       "site"},
      {"earlier site through a committed link",
       {"--path", "clone", "--out", "clone/public/"},
       "",
       As::kRunner,
       "",
       [](const std::string& d) {
         // secret.txt has to go first, or the run that makes the earlier site would itself be
         // refused for holding a foreign file.
         fs::remove_all(d + "/elsewhere");
         EarlierSite(d, "elsewhere");
         GitRepo clone(d + "/clone");
         clone.Write("a.md", "---\na\n");
         // The site is replaced in elsewhere, which is why that is the skipped folder. The link
         // clone/public stays in the snapshot and must survive as a link.
         fs::create_directory_symlink(d + "/elsewhere", d + "/clone/public");
         clone.Commit("link\n");
       },
       "elsewhere"},
      {"no-git, earlier site inside the content",
       {"--no-git", "--path", "wiki", "--out", "wiki/site"},
       "",
       As::kRunner,
       "",
       [](const std::string& d) { EarlierSite(d, "wiki/site", true); },
       "wiki/site"},
      // A folder of the earlier site that the run no longer writes, with a
      // folder of the same file system mounted over it holding a file of the
      // same name as the earlier site's: the removal never crosses the mount.
      {"bind mount over a folder of the earlier site",
       {"--no-git", "--path", "notes", "--out", "site"},
       "",
       As::kBindOverSite,
       "",
       [](const std::string& d) {
         WriteAll(d + "/notes/a.md", "a\n");
         // Gives the earlier site a folder named gone, which later serves as the mount point.
         WriteAll(d + "/notes/gone/p.md", "p\n");
         // Called directly because EarlierSite always builds from wiki.
         ASSERT_EQ(Quillbook(d, {"--no-git", "--path", "notes", "--out", "site"}).status, 0);
         // With its source gone, site/gone is a leftover that the next run would want to clear.
         fs::remove_all(d + "/notes/gone");
         // The snapshots are taken outside the mount namespace and see these files at their own
         // place, elsewhere. A removal that went through site/gone would be reported there as
         // "gone: elsewhere/p_abc.html".
         WriteAll(d + "/elsewhere/p_abc.html", "not a page\n");
         fs::create_symlink("./p_abc.html", d + "/elsewhere/p.html");
       },
       "site"},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it, failures would show the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One test per case, each in its own throw-away folder; the cases run as
// uid 65534 are named so ("..._as_nobody"), for the resource lock they share.
class DataSafetyTest : public ::testing::TestWithParam<Case> {};

TEST_P(DataSafetyTest, TheRunRemovesOnlyAnEarlierSite) { Check(GetParam()); }

// The empty first argument leaves the test names without a prefix.
INSTANTIATE_TEST_SUITE_P(, DataSafetyTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // wants each name once, so two case names must not differ in
                           // punctuation alone. "home, trailing slash" becomes
                           // "home__trailing_slash".
                           std::string name;
                           // The cast below is needed because isalnum is undefined for negative
                           // values, which a plain char can have.
                           for (const char c : info.param.name)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name + (info.param.as == As::kNobody ? "_as_nobody" : "");
                         });

}  // namespace
}  // namespace quillbook::reliability
