/*
 * Flattens the folder tree into a linear list of steps once, then replays that list for each
 * folder path, so rendering needs neither a tree walk nor escaping. Compile drives EmitText,
 * EmitFolder and KeyOf, which append to the shared text buffer, step list and key table; the const
 * methods only read them afterwards. Steps and lookup keys point into the tree and its files, so
 * both must outlive the program.
 */
#include "site/menu_html.hpp"

#include "site/escape.hpp"
#include "site/layout.hpp"

namespace quillbook::site {

void MenuProgram::EmitText(std::string_view text) {
  if (text.empty()) return;
  // The buffer grows only in this method, so a text step at the end of the list can simply be
  // extended. With 10 bytes stored, a 5-byte text after a marker becomes step (10, 5); 3 more
  // bytes make it (10, 8).
  if (!ops_.empty() && ops_.back().kind == Op::kText && ops_.back().begin + ops_.back().size == text_.size()) {
    ops_.back().size += text.size();
  } else {
    ops_.push_back({Op::kText, text_.size(), text.size(), nullptr});
  }
  text_ += text;
}

// Emits the folder pieces from `from` on, stopping after the text before the
// nested list; returns the index after that slot, or ps.size() when done.
std::size_t MenuProgram::EmitFolder(const std::vector<Piece>& ps, std::size_t from, const MenuItem& folder) {
  for (std::size_t i = from; i < ps.size(); ++i) {
    EmitText(ps[i].text);
    switch (ps[i].slot) {
      case Slot::FolderId: EmitText(EscapeText(folder.ID)); break;
      case Slot::FolderScriptId: EmitText(EscapeScriptString(folder.ID)); break;
      case Slot::FolderText: EmitText(EscapeText(folder.Text)); break;
      case Slot::FolderMarker: ops_.push_back({Op::kMarker, 0, KeyOf(folder), &folder}); break;
      case Slot::FolderHidden: ops_.push_back({Op::kHidden, 0, KeyOf(folder), &folder}); break;
      case Slot::FolderNode: return i + 1;
      default: break;
    }
  }
  return ps.size();
}

// The table's size before insertion is the next key, so keys run 0, 1, 2 without gaps. A second
// folder with the same level and name, even under another parent, gets the first one's key back.
std::size_t MenuProgram::KeyOf(const MenuItem& folder) {
  return keys_.try_emplace(FolderKey{folder.Level, folder.Name}, keys_.size()).first->second;
}

MenuProgram MenuProgram::Compile(const MenuItem& root, const LayoutPieces& pieces) {
  MenuProgram p;
  // nodeAround is [prefix, L] [suffix]: the texts before and after the children.
  const std::string& before = pieces.nodeAround.front().text;
  std::string after;
  for (std::size_t i = 1; i < pieces.nodeAround.size(); ++i) after += pieces.nodeAround[i].text;

  struct Frame {
    const MenuItem* menu;  ///< the item whose children are being listed
    std::size_t next;      ///< the next child to list
    std::size_t resume;    ///< the folder piece to go on with after the nested list of child next-1
  };
  p.EmitText(before);
  std::vector<Frame> stack{{&root, 0, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.menu->Children.size()) {
      p.EmitText(after);
      stack.pop_back();
      if (!stack.empty()) {
        // The parent's `next` has already moved past the folder just closed, so next - 1 finds it
        // again and the pieces after its nested list are written.
        const Frame& parent = stack.back();
        p.EmitFolder(pieces.nodeFolder, parent.resume, *parent.menu->Children[parent.next - 1]);
      }
      continue;
    }
    const MenuItem& child = *f.menu->Children[f.next++];
    if (child.Page) {
      for (const auto& piece : pieces.nodePage) {
        p.EmitText(piece.text);
        if (piece.slot == Slot::PageName) p.EmitText(EscapeText(child.Name));
        if (piece.slot == Slot::PageHref) p.EmitText(EscapeURL(child.Link));
        if (piece.slot == Slot::PageCurrent) {
          p.ops_.push_back({Op::kMark, 0, 0, nullptr});
          // The counter advances even when the name repeats and emplace keeps the first index;
          // this keeps the indexes in step with the marks Render collects.
          p.entryOf_.emplace(child.File->Name, p.entries_++);
        }
      }
      continue;
    }
    const std::size_t resume = p.EmitFolder(pieces.nodeFolder, 0, child);
    if (resume == pieces.nodeFolder.size()) continue;  // a layout without nested lists
    // Set before push_back, which may reallocate the stack and leave `f` dangling.
    f.resume = resume;
    p.EmitText(before);
    stack.push_back({&child, 0, 0});
  }
  for (const bool open : {false, true}) {
    p.marker_[open] = EscapeText(FolderMarker(open));
    p.hidden_[open] = EscapeText(HiddenClass(open));
  }
  return p;
}

MarkedHtml MenuProgram::Render(const std::vector<std::string_view>& folders) const {
  MarkedHtml menu;
  std::string& out = menu.html;
  out.reserve(text_.size() + 8 * ops_.size());
  menu.marks.reserve(entries_);
  for (const auto& op : ops_) {
    switch (op.kind) {
      case Op::kText: out.append(text_, op.begin, op.size); break;
      case Op::kMarker: out += marker_[IsOpen(*op.folder, folders)]; break;
      case Op::kHidden: out += hidden_[IsOpen(*op.folder, folders)]; break;
      // Stores the output length so far as the mark's byte offset and writes nothing, so offsets
      // refer to the HTML without marks.
      case Op::kMark: menu.marks.push_back(out.size()); break;
    }
  }
  return menu;
}

std::string MenuProgram::RenderAllOpen() const {
  std::string out;
  out.reserve(text_.size() + 8 * ops_.size());
  for (const auto& op : ops_) {
    switch (op.kind) {
      case Op::kText: out.append(text_, op.begin, op.size); break;
      case Op::kMarker: out += marker_[1]; break;
      case Op::kHidden: out += hidden_[1]; break;
      case Op::kMark: break;
    }
  }
  return out;
}

std::vector<std::size_t> MenuProgram::OpenKeys(const std::vector<std::string_view>& folders) const {
  std::vector<std::size_t> keys;
  // The position in the path is the level: {"a", "b"} looks up (0, "a") and (1, "b"). Elements
  // without a matching folder are skipped, so the result may be shorter than the path.
  for (std::size_t level = 0; level < folders.size(); ++level) {
    const auto it = keys_.find(FolderKey{static_cast<std::int64_t>(level), folders[level]});
    if (it != keys_.end()) keys.push_back(it->second);
  }
  return keys;
}

std::optional<std::size_t> MenuProgram::EntryOf(std::string_view fileName) const {
  const auto it = entryOf_.find(fileName);
  if (it == entryOf_.end()) return std::nullopt;
  return it->second;
}

}  // namespace quillbook::site
