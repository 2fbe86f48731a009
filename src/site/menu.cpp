#include "site/menu.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/front_matter.hpp"
#include "site/page_head.hpp"
#include "site/output_names.hpp"
#include "site/unicode_case.hpp"
#include "site/uuid.hpp"

namespace quillbook::site {
namespace {

using site::MenuLink;

// Identifies a folder item by its parent and its name; the view points into the
// child's own Name, which lives as long as the tree.
struct FolderKey {
  const MenuItem* parent;
  std::string_view name;
  bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
  std::size_t operator()(const FolderKey& k) const {
    const std::size_t h = std::hash<std::string_view>{}(k.name);
    return h ^ (std::hash<const void*>{}(k.parent) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

// The folder items created so far, so each lookup costs one hash probe instead
// of a scan over all siblings. Only folder items are entered: a page item never
// stands for a folder, even when its title equals the folder's name.
using FolderIndex = std::unordered_map<FolderKey, MenuItem*, FolderKeyHash>;

std::shared_ptr<MenuItem> NewPageItem(const File& file, std::int64_t level) {
  auto item = std::make_shared<MenuItem>();
  // Title and menu position from one read of the last version; content that
  // cannot be loaded reads as empty.
  if (file.Versions.empty()) {
    item->Name = std::string(file.GetName());
    item->Position = front_matter::kNoVersionPosition;
  } else {
    const Result<Bytes> bytes = file.Versions.back().Load();
    const std::string_view text = bytes && *bytes ? std::string_view(**bytes) : std::string_view();
    PageHead head = ReadPageHead(text, file.GetName());
    item->Name = std::move(head.title);
    item->Position = head.position;
  }
  item->Page = true;
  item->File = &file;
  item->Level = level;
  item->Link = MenuLink(file);
  return item;
}

// The folder `element` below `current`, made when missing, its id derived from
// its parent's id (empty for the root) and its name.
MenuItem* FindOrAddFolder(FolderIndex& index, FolderIds& ids, MenuItem& current, std::string_view element,
                          std::int64_t level) {
  if (const auto it = index.find(FolderKey{&current, element}); it != index.end()) return it->second;
  auto folder = std::make_shared<MenuItem>();
  folder->ID = ids.For(current.ID, element);
  folder->Name = std::string(element);
  folder->Text = TitleCase(element);
  folder->Level = level;
  MenuItem* raw = folder.get();
  current.Children.push_back(std::move(folder));
  index.emplace(FolderKey{&current, raw->Name}, raw);
  return raw;
}

// Orders one list of siblings; each item's keys are computed once.
void SortSiblings(std::vector<std::shared_ptr<MenuItem>>& items) {
  struct Key {
    std::int64_t position;
    std::string lowerName;
  };
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back({item->GetMenuPosition(), SimpleLower(item->Name)});
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
    if (keys[a].position != keys[b].position) return keys[a].position < keys[b].position;
    return keys[a].lowerName < keys[b].lowerName;  // byte order of the UTF-8 texts
  });
  std::vector<std::shared_ptr<MenuItem>> sorted;
  sorted.reserve(items.size());
  for (const std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace

std::int64_t MenuItem::GetMenuPosition() const { return Position; }

MenuItem GenerateMenu(const std::vector<File>& files) {
  MenuItem root;
  FolderIndex index;
  FolderIds ids;
  for (const File& file : files) {
    if (file.Deleted || !file.IsMarkdown()) continue;
    MenuItem* current = &root;
    std::int64_t level = 0;
    // The folder elements followed by one empty element; the first empty
    // element places the page, the rest are never looked at.
    for (const std::string_view element : file.GetFolders()) {
      if (element.empty()) break;
      current = FindOrAddFolder(index, ids, *current, element, level);
      ++level;
    }
    current->Children.push_back(NewPageItem(file, level));
  }
  root.Children = sortMenu(std::move(root.Children));
  return root;
}

std::vector<std::shared_ptr<MenuItem>> sortMenu(std::vector<std::shared_ptr<MenuItem>> input) {
  SortSiblings(input);
  // Every list below is ordered exactly once, parents before children; an
  // explicit stack, since the folder depth comes from the input.
  std::vector<MenuItem*> pending;
  for (auto it = input.rbegin(); it != input.rend(); ++it) pending.push_back(it->get());
  while (!pending.empty()) {
    MenuItem* item = pending.back();
    pending.pop_back();
    SortSiblings(item->Children);
    for (auto it = item->Children.rbegin(); it != item->Children.rend(); ++it) pending.push_back(it->get());
  }
  return input;
}

namespace {

// Calls `visit` for the page items in menu order until it returns false.
template <class Visit>
void VisitPages(const MenuItem& root, Visit visit) {
  // Iterative: menus may be thousands of folders deep.
  std::vector<std::pair<const MenuItem*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [item, next] = stack.back();
    if (next == item->Children.size()) {
      stack.pop_back();
      continue;
    }
    const MenuItem* child = item->Children[next++].get();
    if (child->Page) {
      if (!visit(child)) return;
      continue;
    }
    stack.emplace_back(child, 0);
  }
}

}  // namespace

const MenuItem* FirstPage(const MenuItem& root) {
  const MenuItem* first = nullptr;
  VisitPages(root, [&first](const MenuItem* page) {
    first = page;
    return false;
  });
  return first;
}

std::vector<const MenuItem*> PagesInOrder(const MenuItem& root) {
  std::vector<const MenuItem*> pages;
  VisitPages(root, [&pages](const MenuItem* page) {
    pages.push_back(page);
    return true;
  });
  return pages;
}

}  // namespace quillbook::site
