// Fuzzes the reader of the output folder's record (.quillbook-record), which
// a run reads from a folder anyone with write access may have changed.
//
// Input: any bytes as the record's text. Checked on every input:
// - reading never crashes and either fails or gives entries with non-empty
//   paths, a folder never with a hash or a key;
// - every entry read, written again as its line, reads back the same: kind,
//   inode, birth time, hash and key.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "site/output_record.hpp"

namespace site = quillbook::site;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto state = site::ParseRecord(text);
  if (!state) return 0;
  for (const auto& [path, entry] : state->entries) {
    QB_CHECK(!path.empty());
    if (entry.kind == site::EntryKind::Folder) QB_CHECK(entry.digest == site::Digest{} && entry.key == site::Digest{});
    const auto again = site::ParseRecord(site::HeaderLine() + site::EntryLine(path, entry) + site::ConfirmLine());
    QB_CHECK(again.has_value());
    QB_CHECK(again->entries.size() == 1);
    const auto it = again->entries.find(path);
    QB_CHECK(it != again->entries.end());
    const site::RecordEntry& e = it->second;
    QB_CHECK(e.kind == entry.kind && e.ino == entry.ino && e.born == entry.born);
    QB_CHECK(e.digest == entry.digest && e.key == entry.key);
  }
  return 0;
}
