// Errors as values: a message text plus, optionally, the fixed sentinel it wraps.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbook {

/// A fixed error value, compared by identity (its address), never by text.
struct Sentinel {
  std::string_view text;  ///< the message shown when the sentinel is reported
};

/// The sentinels the system reports.
inline constexpr Sentinel ErrCantReadGitRepro{"Cant read git repro"};
inline constexpr Sentinel ErrCantParseMarkdownToHTML{"Cant render markdown to html"};
inline constexpr Sentinel ErrCantRenderNonMarktdownFile{"Cant render non markdown files"};

/// A line to report beside an outcome: a message and named fields, in order.
/// Lower layers return these (a warning, the cause of an error) and the run
/// writes them to the log.
struct Note {
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;
};

/// One error: the text a user sees, the sentinel (if any) it can be tested for,
/// and the notes that explain its cause, reported before the error itself.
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

  /// "<sentinel text>: <cause text>", keeping the cause's notes.
  static Error Wrap(const Sentinel& s, const Error& cause) {
    Error e = Wrap(s, std::string_view(cause.text()));
    e.notes_ = cause.notes_;
    return e;
  }

  const std::string& text() const { return text_; }
  /// True when this error is, or wraps, the sentinel `s`.
  bool Is(const Sentinel& s) const { return wraps_ == &s; }

  /// The notes explaining the cause, in the order they are to be reported.
  const std::vector<Note>& notes() const {
    static const std::vector<Note> kNone;
    return notes_ ? *notes_ : kNone;
  }
  /// This error with `note` added after the notes it already has.
  Error WithNote(Note note) && {
    auto notes = notes_ ? std::make_shared<std::vector<Note>>(*notes_) : std::make_shared<std::vector<Note>>();
    notes->push_back(std::move(note));
    notes_ = std::move(notes);
    return std::move(*this);
  }

 private:
  Error(std::string text, const Sentinel* wraps) : text_(std::move(text)), wraps_(wraps) {}
  std::string text_;
  const Sentinel* wraps_ = nullptr;                 ///< nullptr: wraps no sentinel
  std::shared_ptr<const std::vector<Note>> notes_;  ///< null: no notes (errors stay cheap to copy)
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
