/*
 * Answers questions about a version's text by loading it through the blob on each call; nothing is
 * kept here between calls, so several lookups mean several loads.
 */
#include "model/version.hpp"

#include "model/front_matter.hpp"

namespace quillbook {

Result<Bytes> Version::Load() const {
  // A version without a blob counts as empty, not as failed, and the pointer is never null, so
  // content() can dereference it.
  if (!blob) return std::make_shared<const std::string>();
  return blob->Read();
}

std::string Version::content() const {
  auto bytes = Load();
  return bytes ? **bytes : std::string();
}

std::string Version::GetBody() const {
  const std::string text = content();
  return std::string(front_matter::Divide(text).body);
}

Headers Version::GetHeaders() const { return front_matter::ParseHeaders(content()); }

std::string Version::GetHeader(std::string_view name, std::string_view defaultValue) const {
  const std::string text = content();
  const auto value = front_matter::FindHeader(text, name);
  return std::string(value ? *value : defaultValue);
}

std::int64_t Version::GetHeaderInt(std::string_view name, std::int64_t defaultValue) const {
  const std::string text = content();
  const auto value = front_matter::FindHeader(text, name);
  if (!value) return defaultValue;
  return front_matter::ParseInt(*value).value_or(defaultValue);
}

}  // namespace quillbook
