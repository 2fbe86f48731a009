#include "model/file.hpp"

#include "model/front_matter.hpp"

namespace quillbook {

std::string_view File::GetExtension() const {
  const auto dot = Name.rfind('.');
  if (dot == std::string::npos) return {};
  return std::string_view(Name).substr(dot + 1);
}

std::string_view File::GetFolder() const {
  const auto slash = Name.rfind('/');
  if (slash == std::string::npos) return {};
  return std::string_view(Name).substr(0, slash);
}

std::vector<std::string_view> File::GetFolders() const {
  std::vector<std::string_view> parts;
  std::string_view rest = GetFolder();
  for (;;) {
    const auto slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return parts;
}

std::string_view File::GetName() const {
  const std::string_view name(Name);
  const auto slash = name.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < start) return name.substr(start);
  return name.substr(start, dot - start);
}

std::int64_t File::GetMenuPosition() const {
  if (Versions.empty()) return front_matter::kNoVersionPosition;
  return front_matter::ReadHead(Versions.back().content()).position;
}

}  // namespace quillbook
