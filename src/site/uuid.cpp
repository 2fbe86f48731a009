#include "site/uuid.hpp"

#include <uuid/uuid.h>

namespace quillbook::site {
namespace {

// The namespace of the name-based identifiers; a fixed value of this program,
// so that the identifiers never change between releases.
const uuid_t kNamespace = {0x6a, 0x9a, 0x3b, 0x26, 0x75, 0x96, 0x49, 0xfd,
                           0xb3, 0x95, 0xac, 0x21, 0x34, 0x83, 0x1b, 0x4b};

}  // namespace

std::string NameUUID(std::string_view name) {
  uuid_t id;
  uuid_generate_sha1(id, kNamespace, name.data(), name.size());
  // The text keeps the form of a version-4 identifier: version nibble 4,
  // variant bits 10.
  id[6] = static_cast<unsigned char>((id[6] & 0x0f) | 0x40);
  id[8] = static_cast<unsigned char>((id[8] & 0x3f) | 0x80);
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(text, 36);
}

std::string FolderIds::For(std::string_view parent, std::string_view element) {
  std::string name;
  if (!parent.empty()) {
    name.reserve(parent.size() + 1 + element.size());
    name += parent;
    name.push_back('/');
  }
  name += element;
  std::string id = hash_(name);
  const std::size_t size = name.size();
  for (unsigned attempt = 1; given_.contains(id); ++attempt) {
    name.resize(size);
    name.push_back('\0');
    name += std::to_string(attempt);
    id = hash_(name);
  }
  given_.insert(id);
  return id;
}

}  // namespace quillbook::site
