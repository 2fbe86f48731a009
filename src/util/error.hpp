// Errors as values: a message text plus, optionally, the fixed sentinel it wraps.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quillbook {

/// A fixed error value, compared by identity (its address), never by text.
struct Sentinel {
  std::string_view text;  ///< the message shown when the sentinel is reported
};

/// The sentinels the system reports.
inline constexpr Sentinel ErrCantReadGitRepro{"Cant read git repro"};
inline constexpr Sentinel ErrCantParseMarkdownToHTML{"Cant render markdown to html"};
inline constexpr Sentinel ErrCantRenderNonMarktdownFile{"Cant render non markdown files"};

/// One error: the text a user sees, and the sentinel (if any) it can be tested for.
class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}
  /// The sentinel itself.
  static Error Of(const Sentinel& s) { return Error(std::string(s.text), &s); }
  /// "<sentinel text>: <cause>", testable for the sentinel but not for the cause.
  static Error Wrap(const Sentinel& s, std::string_view cause) {
    std::string t(s.text);
    t += ": ";
    t += cause;
    return Error(std::move(t), &s);
  }

  const std::string& text() const { return text_; }
  /// True when this error is, or wraps, the sentinel `s`.
  bool Is(const Sentinel& s) const { return wraps_ == &s; }

 private:
  Error(std::string text, const Sentinel* wraps) : text_(std::move(text)), wraps_(wraps) {}
  std::string text_;
  const Sentinel* wraps_ = nullptr;  ///< nullptr: wraps no sentinel
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string text) { return std::unexpected(Error(std::move(text))); }
inline std::unexpected<Error> Fail(Error e) { return std::unexpected(std::move(e)); }

/// The system's description of an errno value in the lower-case form users see
/// ("no such file or directory", "file exists", "permission denied").
std::string ErrnoText(int errnum);

/// "<op> <path>: <ErrnoText(errnum)>", the form of every file-system error.
Error PathError(std::string_view op, std::string_view path, int errnum);

}  // namespace quillbook
