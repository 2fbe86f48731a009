// The process-wide logger: what reaches standard error, and the fatal exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "log/logger.hpp"

namespace quillbook::log {
namespace {

// Runs `body` with standard error sent to a temporary file and gives what was written.
template <class Body>
std::string CaptureStderr(Body body) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  // Keeps a second descriptor for the real standard error, since the next dup2 closes the original
  // one.
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  body();
  // Must follow the body at once, so that later test failures reach the real standard error again.
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  // The duplicated descriptor shares its file offset with this stream, so after the writes it
  // stands at the end; without the rewind nothing would be read.
  std::rewind(file);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
  std::fclose(file);
  return text;
}

TEST(Logger, WritesOnePlainLineWithNoColor) {
  setenv("NO_COLOR", "1", 1);
  Init();
  const std::string text = CaptureStderr([] { Info("Hello world", {{"foo", "bar"}}); });
  unsetenv("NO_COLOR");
  // regex_match must cover the whole text, so a second line or a colour code fails too.
  EXPECT_TRUE(std::regex_match(text, std::regex("(1[0-2]|[1-9]):[0-5][0-9][AP]M INF Hello world foo=bar\n"))) << text;
}

// A variable that is set but empty counts as not set. Init is not called here, so the colours must
// come out right without it.
TEST(Logger, EmptyNoColorKeepsColours) {
  setenv("NO_COLOR", "", 1);
  const std::string text = CaptureStderr([] { Warn("Remove out folder"); });
  unsetenv("NO_COLOR");
  EXPECT_TRUE(std::regex_match(
      text,
      std::regex(
          "\x1b\\[90m[0-9]{1,2}:[0-9]{2}[AP]M\x1b\\[0m \x1b\\[33mWRN\x1b\\[0m \x1b\\[1mRemove out folder\x1b\\[0m\n")))
      << text;
}

// Lines written from several threads at once arrive whole, one per event.
TEST(Logger, LinesFromThreadsNeverInterleave) {
  setenv("NO_COLOR", "1", 1);
  constexpr int kThreads = 4, kLines = 300;
  const std::string long_value(3000, 'v');
  const std::string text = CaptureStderr([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const std::string name = "t" + std::to_string(t);
        for (int i = 0; i < kLines; ++i) Debug("Generate Page", {{"file", name}, {"x", long_value}});
      });
    }
    // Joining inside the body keeps standard error redirected until the last thread has written.
    for (auto& thread : threads) thread.join();
  });
  unsetenv("NO_COLOR");
  const std::regex head("[0-9]{1,2}:[0-9]{2}[AP]M DBG Generate Page file=t[0-3]");
  const std::string tail = " x=" + long_value;
  std::istringstream in(text);
  int count = 0;
  for (std::string l; std::getline(in, l); ++count) {
    // The size check comes first so that the subtraction below cannot wrap around. The long tail
    // is compared as plain text, which leaves the regex a short head.
    ASSERT_TRUE(l.size() > tail.size() && l.ends_with(tail)) << l.substr(0, 80);
    ASSERT_TRUE(std::regex_match(l.substr(0, l.size() - tail.size()), head)) << l.substr(0, 80);
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(LoggerDeathTest, FatalWritesTheLineAndExitsWithOne) {
  // The threadsafe style starts the test program afresh for the child instead of only forking, so
  // threads in the parent do no harm. NO_COLOR is set in that child alone and needs no unsetting.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("NO_COLOR", "1", 1);
        Fatal("Error wile generate Page", Error("Cant read git repro: no such file"));
      },
      testing::ExitedWithCode(1),
      "^[0-9]{1,2}:[0-9]{2}[AP]M FTL Error wile generate Page error=\"Cant read git repro: no such file\"\n$");
}

}  // namespace
}  // namespace quillbook::log
