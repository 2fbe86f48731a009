// The process-wide console logger: one coloured line per event on standard error.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace quillbook::log {

enum class Level { Trace, Debug, Info, Warn, Error, Fatal, Panic };

/// One named field of an event.
struct Field {
  std::string_view name;
  std::string_view value;
};

/// Points the process-wide logger at standard error; call first thing in main.
void Init();

/// Writes one event line.
void Write(Level level, std::string_view message, std::initializer_list<Field> fields = {});
/// Writes one event line whose fields are known only at run time.
void Write(Level level, std::string_view message, std::span<const Field> fields);
inline void Debug(std::string_view m, std::initializer_list<Field> f = {}) { Write(Level::Debug, m, f); }
inline void Info(std::string_view m, std::initializer_list<Field> f = {}) { Write(Level::Info, m, f); }
inline void Warn(std::string_view m, std::initializer_list<Field> f = {}) { Write(Level::Warn, m, f); }

/// Writes the fatal line with the error field, flushes and closes standard
/// error, and ends the process with status 1.
[[noreturn]] void Fatal(std::string_view message, const Error& error);

}  // namespace quillbook::log
