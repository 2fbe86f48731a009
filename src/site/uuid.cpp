/*
 * Draws random UUIDs through libuuid and returns them as text.
 */
#include "site/uuid.hpp"

#include <uuid/uuid.h>

namespace quillbook::site {

std::string NewUUID() {
  uuid_t id;
  uuid_generate_random(id);
  // Room for 36 characters and the terminating NUL.
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(text, 36);
}

}  // namespace quillbook::site
