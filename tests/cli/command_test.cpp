// The program as a user sees it: help screens, usage errors, log lines and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli/expected_screens.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

// Runs `program` with `args` in `cwd` (empty: the test's own folder). NO_COLOR
// is removed from the environment unless `env` sets it.
Outcome RunChild(const std::string& program, const std::vector<std::string>& args, EnvChanges env = {},
                 const std::string& cwd = "") {
  env.try_emplace("NO_COLOR", std::nullopt);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, cwd, env);
}

// `text` with every time of day at the start of a line (after an optional
// colour sequence) replaced by "TIME"; a line whose time is malformed stays as it is.
std::string MaskTimes(const std::string& text) {
  static const std::regex time("(\x1b\\[90m)?(1[0-2]|[1-9]):[0-5][0-9][AP]M");
  std::string masked;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    std::smatch m;
    if (std::regex_search(line, m, time, std::regex_constants::match_continuous)) {
      masked += m[1].str() + "TIME" + m.suffix().str();
    } else {
      masked += line;
    }
    start = end;
  }
  return masked;
}

const std::string kHello = "TIME INF Hello world foo=bar\n";
const std::string kHelloColour =
    "\x1b[90mTIME\x1b[0m \x1b[32mINF\x1b[0m \x1b[1mHello world\x1b[0m \x1b[36mfoo=\x1b[0mbar\n";

// The fatal line without colours; `quoted` is the error value as the line shows it.
std::string Fatal(const std::string& quoted) { return "TIME FTL Error wile generate Page error=" + quoted + "\n"; }

std::string Usage(const std::string& error, const std::string& quoted) {
  return "Incorrect Usage: " + error + "\n\n" + Fatal(quoted);
}

struct CommandCase {
  std::vector<std::string> args;
  std::string out;  // standard output
  std::string err;  // standard error after the start-up line, times masked
  int status;
};

// The cases of the failure handling table and the edge cases around them, without colours.
const std::vector<CommandCase> kPlainCases = {
    {{"help"}, kHelpScreen, "", 0},
    {{"h"}, kHelpScreen, "", 0},
    {{"--help"}, kHelpScreen, "", 0},
    {{"-h"}, kHelpScreen, "", 0},
    {{"--no-git", "-help"}, kHelpScreen, "", 0},
    {{"help", "--no-git", "--out", "x"}, kHelpScreen, "", 0},
    {{"help", "help"}, kHelpCommandScreen, "", 0},
    {{"help", "h"}, kHelpCommandScreen, "", 0},
    {{"h", "help", "--bogus"}, kHelpCommandScreen, "", 0},
    {{"--help", "help"}, kHelpCommandScreen, "", 0},
    {{"-h", "h"}, kHelpCommandScreen, "", 0},
    {{"--", "help"}, kHelpScreen, "", 0},  // a positional "help", even after "--", is the subcommand
    {{"help", "foo"}, "", "No help topic for 'foo'\n", 3},
    {{"h", "--no-git", " my topic ", "help"}, "", "No help topic for 'my topic'\n", 3},
    {{"help", "--", "-x"}, "", "No help topic for '-x'\n", 3},
    {{"--help", "foo"}, "", Fatal(R"("No help topic for 'foo'")"), 1},
    {{"notes", "-h"}, "", Fatal(R"("No help topic for 'notes'")"), 1},
    {{"-v"}, kHelpScreen, Usage("flag provided but not defined: -v", R"("flag provided but not defined: -v")"), 1},
    {{"--version"},
     kHelpScreen,
     Usage("flag provided but not defined: -version", R"("flag provided but not defined: -version")"),
     1},
    {{"--out"}, kHelpScreen, Usage("flag needs an argument: --out", R"("flag needs an argument: --out")"), 1},
    {{"--no-git=maybe"},
     kHelpScreen,
     Usage(R"(invalid value "maybe" for flag -no-git: parse error)",
           R"("invalid value \"maybe\" for flag -no-git: parse error")"),
     1},
    {{"--help", "--bogus"},
     kHelpScreen,
     Usage("flag provided but not defined: -bogus", R"("flag provided but not defined: -bogus")"),
     1},
    // A usage error inside the help subcommand shows no help screen.
    {{"help", "--out"}, "", Usage("flag needs an argument: --out", R"("flag needs an argument: --out")"), 1},
    {{"h", "x", "--bogus"},
     "",
     Usage("flag provided but not defined: -bogus", R"("flag provided but not defined: -bogus")"),
     1},
};

std::string Show(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

TEST(Command, FailureHandlingTable) {
  for (const CommandCase& c : kPlainCases) {
    SCOPED_TRACE("args " + Show(c.args));
    const Outcome r = RunChild(ProgramPath(), c.args, {{"NO_COLOR", "1"}});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(MaskTimes(r.err), kHello + c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(Command, ColouredLines) {
  const struct {
    std::vector<std::string> args;
    EnvChanges env;
    std::string err;
    int status;
  } cases[] = {
      {{"help"}, {}, kHelloColour, 0},
      {{"help"}, {{"NO_COLOR", ""}}, kHelloColour, 0},
      {{"--help", "foo"},
       {},
       kHelloColour + "\x1b[90mTIME\x1b[0m \x1b[31mFTL\x1b[0m \x1b[1mError wile generate Page\x1b[0m "
                      "\x1b[36merror=\x1b[0m\x1b[31m\x1b[1m\"No help topic for 'foo'\"\x1b[0m\x1b[0m\n",
       1},
      {{"-v"},
       {},
       kHelloColour + "Incorrect Usage: flag provided but not defined: -v\n\n"
                      "\x1b[90mTIME\x1b[0m \x1b[31mFTL\x1b[0m \x1b[1mError wile generate Page\x1b[0m "
                      "\x1b[36merror=\x1b[0m\x1b[31m\x1b[1m\"flag provided but not defined: -v\"\x1b[0m\x1b[0m\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("args " + Show(c.args));
    const Outcome r = RunChild(ProgramPath(), c.args, c.env);
    EXPECT_EQ(MaskTimes(r.err), c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(Command, HelpShowsGenerateWhateverTheFileIsCalled) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string copy = dir.path() + "/wiki-tool";
  fs::copy_file(ProgramPath(), copy);
  fs::permissions(copy, fs::perms::owner_all);
  const Outcome help = RunChild(copy, {"--help"}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(help.out, kHelpScreen);
  EXPECT_EQ(help.status, 0);
  const Outcome sub = RunChild(copy, {"help", "help"}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(sub.out, kHelpCommandScreen);
  EXPECT_EQ(sub.status, 0);
}

// Arguments that start a generation: the start-up line comes first, no help
// appears, and the run ends with 0, or with 1 and the fatal line as the last output.
TEST(Command, GenerationStartsAfterTheStartUpLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--", "--no-git"},
      {"notes", "--no-git"},
      {"--path", "missing", "--out", "site"},
      {"--no-git", "--path=missing", "-out=site", "extra"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE("args " + Show(args));
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const Outcome r = RunChild(ProgramPath(), args, {{"NO_COLOR", "1"}}, dir.path());
    const std::string err = MaskTimes(r.err);
    EXPECT_EQ(err.substr(0, kHello.size()), kHello);
    EXPECT_EQ(r.out.find("NAME:"), std::string::npos);
    EXPECT_EQ(err.find("Incorrect Usage"), std::string::npos);
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status;
    const std::size_t last = err.rfind('\n', err.size() - 2);
    const std::string last_line = err.substr(last == std::string::npos ? 0 : last + 1);
    if (r.status == 1) {
      EXPECT_EQ(last_line.rfind("TIME FTL Error wile generate Page error=", 0), 0u) << err;
    } else {
      EXPECT_EQ(err.find(" FTL "), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace quillbook::testing
