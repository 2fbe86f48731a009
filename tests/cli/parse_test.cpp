// Argument parsing: one table of argument lists and what they give.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/parse.hpp"

namespace quillbook::cli {
namespace {

struct ParseCase {
  std::vector<std::string> args;
  std::string path = "content";
  std::string out = "./public";
  bool no_git = false;
  bool compact = false;
  bool help = false;
  std::vector<std::string> positional = {};
  std::optional<std::string> error = std::nullopt;
};

// Builders that keep the table short: every case states only what differs from the defaults.
ParseCase Args(std::vector<std::string> args) { return ParseCase{.args = std::move(args)}; }
ParseCase Path(ParseCase c, std::string v) {
  c.path = std::move(v);
  return c;
}
ParseCase Out(ParseCase c, std::string v) {
  c.out = std::move(v);
  return c;
}
ParseCase NoGit(ParseCase c) {
  c.no_git = true;
  return c;
}
ParseCase Compact(ParseCase c) {
  c.compact = true;
  return c;
}
ParseCase Help(ParseCase c) {
  c.help = true;
  return c;
}
ParseCase Pos(ParseCase c, std::vector<std::string> v) {
  c.positional = std::move(v);
  return c;
}
ParseCase Err(ParseCase c, std::string v) {
  c.error = std::move(v);
  return c;
}

const std::vector<ParseCase>& Cases() {
  static const std::vector<ParseCase> cases = {
      // Defaults.
      Args({}),
      // Text options: inline, next argument, one or two dashes, last occurrence wins.
      Out(Args({"--out=site"}), "site"),
      Out(Args({"--out", "site"}), "site"),
      Out(Args({"-out", "site"}), "site"),
      Out(Args({"-out=site"}), "site"),
      Path(Args({"--path", "a", "--path", "b"}), "b"),
      Out(Path(Args({"--path=wiki", "-out", "site"}), "wiki"), "site"),
      Out(Args({"--out=a=b"}), "a=b"),
      // An empty inline value takes the next argument, unchanged and whatever it looks like.
      Out(Args({"--out=", "site"}), "site"),
      Out(Args({"--out", " -x "}), " -x "),
      Out(Args({"--out", "--no-git"}), "--no-git"),
      Path(Args({"--path=", "--out"}), "--out"),
      NoGit(Out(Args({"--out", "", "--no-git"}), "")),
      Out(Args({"--out", "\xc2\xa0site"}), "\xc2\xa0site"),
      // A text option without a value.
      Err(Args({"--out"}), "flag needs an argument: --out"),
      Err(Args({" -out\t"}), "flag needs an argument: -out"),
      Err(Args({"--out="}), "flag needs an argument: --out="),
      Err(Args({"--no-git", "--path"}), "flag needs an argument: --path"),
      // Booleans: bare, empty inline value, every accepted word, never the next argument.
      NoGit(Args({"--no-git"})),
      NoGit(Args({"-no-git="})),
      NoGit(Pos(Args({"--no-git", "false"}), {"false"})),
      Args({"--no-git=0"}),
      Args({"--no-git", "--no-git=false"}),
      NoGit(Args({"--no-git=1"})),
      NoGit(Args({"--no-git=t"})),
      NoGit(Args({"--no-git=T"})),
      NoGit(Args({"--no-git=TRUE"})),
      NoGit(Args({"--no-git=true"})),
      NoGit(Args({"--no-git=True"})),
      Args({"--no-git", "--no-git=f"}),
      Args({"--no-git", "--no-git=F"}),
      Args({"--no-git", "--no-git=FALSE"}),
      Args({"--no-git", "--no-git=False"}),
      Err(Args({"--no-git=maybe"}), R"(invalid value "maybe" for flag -no-git: parse error)"),
      Err(Args({"--no-git=tRUE"}), R"(invalid value "tRUE" for flag -no-git: parse error)"),
      Err(Args({"--no-git=yes"}), R"(invalid value "yes" for flag -no-git: parse error)"),
      Err(Args({"-h=a b\x01"}), R"(invalid value "a b\x01" for flag -h: parse error)"),
      Compact(Args({"--compact"})),
      Compact(NoGit(Args({"-no-git", "-compact=true"}))),
      Args({"--compact", "--compact=0"}),
      Err(Args({"--compact=no"}), R"(invalid value "no" for flag -compact: parse error)"),
      Help(Args({"--help"})),
      Help(Args({"-h"})),
      Help(Args({"--h"})),
      Help(Args({"-help=1"})),
      Args({"--help", "--help=false"}),
      Help(Pos(Args({"--help", "foo"}), {"foo"})),
      // Undefined options: the name without dashes and without the inline value; names are case-sensitive.
      Err(Args({"-v"}), "flag provided but not defined: -v"),
      Err(Args({"--version"}), "flag provided but not defined: -version"),
      Err(Args({"--verbose=1"}), "flag provided but not defined: -verbose"),
      Err(Args({"--Out=x"}), "flag provided but not defined: -Out"),
      Err(Args({"---out"}), "flag provided but not defined: --out"),
      Err(Args({"-hx"}), "flag provided but not defined: -hx"),  // single letters are not grouped
      Err(Args({"--=x"}), "flag provided but not defined: -"),
      Err(Args({"-\xc3\xa9"}), "flag provided but not defined: -\xc3\xa9"),  // 0xC3 is a Latin-1 letter
      Err(Args({"-\xaa"}), "flag provided but not defined: -\xaa"),
      Err(Args({"--\xd7"}), "flag provided but not defined: -\xd7"),  // two dashes: any name
      Err(Args({"notes", "--bogus", "--no-git"}), "flag provided but not defined: -bogus"),
      // Trimming with Unicode white space; an argument that is then empty ends parsing.
      NoGit(Args({"\t--no-git\n"})),
      NoGit(Args({"\xc2\xa0--no-git\xe3\x80\x80"})),
      NoGit(Args({"--no-git", "", "--out=x"})),
      Args({"   ", "--no-git"}),
      Args({"\xe2\x80\x83", "--no-git"}),
      Args({"", "--bogus"}),
      Pos(Args({" notes ", "x"}), {"notes", "x"}),
      // "--" ends parsing: the rest is positional, unchanged.
      Pos(Args({"--", "--no-git"}), {"--no-git"}),
      Pos(Args({"--", "help", "--bogus"}), {"help", "--bogus"}),
      Pos(Args({"-- ", " --bogus", ""}), {" --bogus", ""}),
      NoGit(Pos(Args({"--no-git", "--", "--out=x"}), {"--out=x"})),
      // A lone "-" is positional and ends parsing; the rest is ignored.
      Pos(Args({"-", "--no-git", "x"}), {"-"}),
      Pos(Args({" - "}), {"-"}),
      // "-" and a non-letter: positional from there on.
      Pos(Args({"-1", "--no-git"}), {"-1", "--no-git"}),
      Pos(Args({"-.", "x"}), {"-.", "x"}),
      Pos(Args({"-=x"}), {"-=x"}),
      Pos(Args({"-\xd7"}), {"-\xd7"}),  // the multiplication sign is no letter
      NoGit(Pos(Args({"--no-git", "-9", "--out=x"}), {"-9", "--out=x"})),
      // Options after positional arguments count.
      NoGit(Pos(Args({"notes", "--no-git"}), {"notes"})),
      Out(Pos(Args({"a", "--out", "o", "b"}), {"a", "b"}), "o"),
      // The help subcommand's names stop parsing; the rest is kept unparsed.
      Pos(Args({"help"}), {"help"}),
      Pos(Args({"h", "--bogus", " foo "}), {"h", "--bogus", " foo "}),
      NoGit(Pos(Args({"--no-git", "x", " help ", "--out"}), {"x", "help", "--out"})),
      NoGit(Pos(Args({"helper", "hh", "--no-git"}), {"helper", "hh"})),
  };
  return cases;
}

std::string Show(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

TEST(Parse, ArgumentTable) {
  for (const ParseCase& c : Cases()) {
    const Parsed p = Parse(c.args);
    SCOPED_TRACE("args " + Show(c.args));
    EXPECT_EQ(p.error, c.error);
    if (c.error) continue;  // after a failure only the error text matters
    EXPECT_EQ(p.settings.path, c.path);
    EXPECT_EQ(p.settings.out, c.out);
    EXPECT_EQ(p.settings.no_git, c.no_git);
    EXPECT_EQ(p.settings.compact, c.compact);
    EXPECT_EQ(p.help, c.help);
    EXPECT_EQ(p.positional, c.positional);
  }
}

}  // namespace
}  // namespace quillbook::cli
