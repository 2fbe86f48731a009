#include "log/logger.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <chrono>
#include <mutex>
#include <span>
#include <thread>

#include "log/line.hpp"

namespace quillbook::log {
namespace {

/// Serialises lines, so that lines from several threads never interleave.
std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

/// The descriptor lines go to: standard error.
constexpr int kSink = STDERR_FILENO;

// Colours are on unless NO_COLOR holds a non-empty value.
bool ColourWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value == nullptr || *value == '\0';
}

ClockTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_hour, local.tm_min};
}

// Writes the whole line; a failing standard error loses the line, as nothing else can report it.
void WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(kSink, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Emit(Level level, std::string_view message, std::span<const Field> fields) {
  const std::string line = FormatLine(LocalNow(), level, message, fields, ColourWanted());
  WriteAll(line);
}

}  // namespace

void Init() {
  tzset();
  Mutex();
}

void Write(Level level, std::string_view message, std::initializer_list<Field> fields) {
  std::lock_guard lock(Mutex());
  Emit(level, message, std::span<const Field>(fields.begin(), fields.size()));
}

void Write(Level level, std::string_view message, std::span<const Field> fields) {
  std::lock_guard lock(Mutex());
  Emit(level, message, fields);
}

void Fatal(std::string_view message, const Error& error) {
  // Held until the process ends: the fatal line is the last output. A thread
  // that ends the process while it holds the lock (the line of a dying thread)
  // must not wait for itself, so after a while the line is written anyway.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!Mutex().try_lock() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::cout.flush();
  std::fflush(nullptr);
  const Field field{"error", error.text()};
  try {
    Emit(Level::Fatal, message, std::span<const Field>(&field, 1));
  } catch (...) {
    // No memory left to build the line: its parts as they are, without time or colour.
    WriteAll("FTL ");
    WriteAll(message);
    WriteAll(" error=");
    WriteAll(error.text());
    WriteAll("\n");
  }
  std::fflush(stderr);
  ::close(kSink);
  std::_Exit(1);
}

}  // namespace quillbook::log
