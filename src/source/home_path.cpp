/*
 * Turns a path as typed into one that does not depend on the shell or the working folder.
 * ExpandHome replaces a leading home shorthand from HOME or the password database, and
 * MakeAbsolute puts the working folder in front of a relative path. Expansion has to come first,
 * since MakeAbsolute would take "~/x" for a relative path. Neither looks at whether the result
 * exists.
 */
#include "source/home_path.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace quillbook {
namespace {

// The home folder from the password database: of `name`, or of the current user
// when `name` is empty.
Result<std::string> PasswdHome(const std::string& name) {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    const int rc = name.empty() ? getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found)
                                : getpwnam_r(name.c_str(), &entry, buf.data(), buf.size(), &found);
    // ERANGE means the entry did not fit, so the lookup repeats with twice the space. Once the
    // buffer has reached 1 MiB, ERANGE is reported like any other failure.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0) return Fail("user: " + ErrnoText(rc));
    break;
  }
  // A lookup that matches nothing still returns 0; only the null result tells it apart from
  // success.
  if (!found) {
    if (name.empty()) return Fail("user: unknown userid " + std::to_string(getuid()));
    return Fail("user: unknown user " + name);
  }
  if (!entry.pw_dir || !*entry.pw_dir) return Fail("user: no home folder for " + std::string(entry.pw_name));
  return std::string(entry.pw_dir);
}

}  // namespace

Result<std::string> ExpandHome(std::string_view path) {
  if (path.empty() || path[0] != '~') return std::string(path);
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return std::string(path);  // "~" or "~name" alone stay as they are
  // For "~ann/x" the slash is at 4, so the name is the 3 characters "ann" and "/x" is appended
  // below.
  const std::string name(path.substr(1, slash - 1));
  std::string home;
  if (name.empty()) {
    const char* env = std::getenv("HOME");
    if (env && *env) {
      home = env;
    } else {
      auto h = PasswdHome("");
      if (!h) return Fail(h.error());
      home = std::move(*h);
    }
  } else {
    auto h = PasswdHome(name);
    if (!h) return Fail(h.error());
    home = std::move(*h);
  }
  return home + std::string(path.substr(slash));
}

Result<std::string> MakeAbsolute(std::string_view path) {
  if (!path.empty() && path[0] == '/') return std::string(path);
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return Fail("getwd: " + ErrnoText(errno));
    buf.resize(buf.size() * 2);
  }
  std::string out(buf.data());
  if (path.empty()) return out;
  // The root folder already ends in a slash; this avoids "//x" there.
  if (out.back() != '/') out += '/';
  out += path;
  return out;
}

}  // namespace quillbook
