#include "site/publisher.hpp"

#include <cstdio>

#include "site/input_key.hpp"
#include "site/layout.hpp"
#include "site/output_names.hpp"
#include "site/stylesheet.hpp"
#include "util/std_streams.hpp"

namespace quillbook::site {

TopFiles TopFiles::For(const std::vector<File>& files) {
  TopFiles free;
  for (const File& file : files) {
    if (TakesTopName(file, kIndexPageFile)) free.indexPage = false;
    if (TakesTopName(file, kNotFoundPageFile)) free.notFoundPage = false;
    if (TakesTopName(file, kSearchFolder) || TakesTopName(file, kSearchLibraryFile)) free.search = false;
    if (TakesTopName(file, kRecentPageFile) || TakesTopName(file, kRecentFeedFile)) free.recent = false;
  }
  return free;
}

bool Searched(const File& file, std::size_t v) {
  // Adding 1 to v, rather than subtracting 1 from the size, avoids unsigned wraparound when there
  // are no versions.
  return file.IsMarkdown() && !file.Deleted && v + 1 == file.Versions.size();
}

std::vector<Digest> FileKeys(const std::vector<File>& files, const PageRenderer& renderer) {
  std::vector<Digest> keys(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (files[f].IsMarkdown() && !files[f].Versions.empty()) keys[f] = renderer.FileKey(files[f]);
  }
  return keys;
}

Digest SearchKey(const std::vector<File>& files, const std::vector<Digest>& fileKeys, const Digest& program) {
  if (program == Digest{} || fileKeys.size() != files.size()) return {};
  KeyHasher h;
  h.Add("quillbook search").Add(program);
  for (std::size_t f = 0; f < files.size(); ++f) {
    const File& file = files[f];
    if (file.Versions.empty() || !Searched(file, file.Versions.size() - 1)) continue;
    const Digest page = PageRenderer::PageKey(fileKeys[f], file.Versions.size() - 1);
    if (page == Digest{}) return {};
    h.Add(page);
  }
  return h.Finish();
}

MadePage Publisher::MakePage(const File& file, std::size_t v, bool stage, bool search, const Digest& key) const {
  MadePage made;
  made.key = key;
  // A page the earlier run made from the same inputs is most likely kept as
  // it is: it is not made again, only its text taken for the index.
  if (MakesHistory(file, v)) made.history = MakeHistory(file, stage);
  const OutputPath path = PagePath(out_, file, file.Versions[v]);
  if (tree_.SameInputs(path, key)) {
    made.unchanged = true;
    if (!search) return made;
    auto text = renderer_.SearchTextOf(file, v);
    if (!text) {
      made.error = std::move(text.error());
    } else {
      made.search = IndexBuilder::Prepare(text->title, MenuLink(file), text->text);
    }
    return made;
  }
  SearchText text;
  auto page = renderer_.RenderPage(file, v, search ? &text : nullptr);
  if (!page) {
    made.error = std::move(page.error());
    return made;
  }
  if (search) made.search = IndexBuilder::Prepare(text.title, MenuLink(file), text.text);
  // A page the earlier run wrote alike is most likely kept as it is: it is
  // not written ahead, and the writer compares it with what is there.
  if (stage && !tree_.SameAsEarlier(path, *page)) made.staged = tree_.Stage(*page, 0666, key);
  if (!made.staged) made.bytes = std::move(*page);
  return made;
}

MadeFile Publisher::MakeHistory(const File& file, bool stage) const {
  MadeFile made;
  made.bytes = renderer_.HistoryPage(file);
  if (stage && !tree_.SameAsEarlier(HistoryPath(out_, file, compact_->History(file)), made.bytes)) {
    made.staged = tree_.Stage(made.bytes, 0644);
    if (made.staged) std::string().swap(made.bytes);
  }
  return made;
}

Status Publisher::WritePage(const File& file, std::size_t v, MadePage&& made, IndexBuilder* index) {
  if (index && made.search) index->Add(std::move(*made.search));
  const OutputPath path = PagePath(out_, file, file.Versions[v]);
  tree_.WritingFor(file.Name, file.Versions[v].Hash);
  // The line comes first, so it is there even when the page fails.
  streams::WritePageLine(PageLine(path.text));
  tree_.MakeFolder(path.folder);
  if (made.error) return Fail(std::move(*made.error));
  if (made.unchanged && tree_.KeepUnchanged(path, made.key)) return {};
  if (made.staged && tree_.Name(std::move(made.staged), path)) return {};
  if (made.unchanged || made.staged) {
    // The page was not made, as the earlier one looked the same but is no
    // longer there as recorded; or the name cannot be given that way (taken,
    // a folder missing, no /proc). The ordinary write reports as always,
    // with the page rendered now (the same bytes: rendering depends on
    // nothing but its inputs).
    auto page = renderer_.RenderPage(file, v);
    if (!page) return Fail(std::move(page.error()));
    made.bytes = std::move(*page);
  }
  return tree_.WriteFile(path, made.bytes, 0666, made.key);
}

StagedFile Publisher::StageCopy(const File& file, std::size_t v) const {
  const Version& version = file.Versions[v];
  const Digest key = CopyKey(renderer_.Program(), version);
  if (tree_.SameInputs(CopyPath(out_, file, version), key)) return {};
  auto bytes = version.Load();
  if (!bytes) return {};
  return tree_.Stage(*bytes ? std::string_view(**bytes) : std::string_view(), 0644, key);
}

Status Publisher::WriteCopy(const File& file, std::size_t v, StagedFile staged) {
  const Version& version = file.Versions[v];
  tree_.WritingFor(file.Name, version.Hash);
  tree_.MakeFolder(std::string(file.GetFolder()));
  const OutputPath path = CopyPath(out_, file, version);
  // A copy of the same bytes as the earlier run's stays without being loaded.
  const Digest key = CopyKey(renderer_.Program(), version);
  if (tree_.KeepUnchanged(path, key)) return {};
  // Written ahead: named; when that cannot be done, the ordinary write reports why.
  if (staged && tree_.Name(std::move(staged), path)) return {};
  Status written;
  if (auto bytes = version.Load(); !bytes) {
    written = Fail(std::move(bytes.error()));
  } else {
    written = tree_.WriteFile(path, *bytes ? std::string_view(**bytes) : std::string_view(), 0644, key);
  }
  if (!written) return Fail(std::string(kCopyFailed) + ": " + written.error().text());
  return {};
}

Status Publisher::MakeLatestLink(const File& file) {
  const LatestLink link = LatestLinkOf(out_, file);
  tree_.WritingFor(file.Name, file.Versions.back().Hash);
  return tree_.Symlink(link.target, link.path);
}

Status Publisher::WriteHistory(const File& file, std::optional<MadeFile> made) {
  if (!compact_) return {};
  tree_.WritingFor(file.Name, file.Versions.back().Hash);
  const OutputPath path = HistoryPath(out_, file, compact_->History(file));
  if (made && made->staged && tree_.Name(std::move(made->staged), path)) return {};
  // Not made ahead, or the name cannot be given that way: the ordinary write,
  // which reports why (the bytes made again when they went into the unnamed file).
  if (!made || made->bytes.empty()) return tree_.WriteFile(path, renderer_.HistoryPage(file), 0644);
  return tree_.WriteFile(path, made->bytes, 0644);
}

Status Publisher::WriteMenu() {
  if (!compact_) return {};
  tree_.WritingFor({}, {});
  if (auto ok = tree_.WriteFile(TopPath(out_, compact_->MenuScript()), renderer_.MenuScript(), 0644); !ok) return ok;
  if (auto ok = tree_.WriteFile(TopPath(out_, compact_->MenuPage()), renderer_.MenuPage(), 0644); !ok) return ok;
  return tree_.WriteFile(TopPath(out_, compact_->PageScript()), renderer_.PageScript(), 0644);
}

Status Publisher::WriteStylesheet() {
  tree_.WritingFor({}, {});
  return tree_.WriteFile(StylesheetPath(out_), OutputCss(), 0644);
}

Status Publisher::WriteSearch(const IndexBuilder& index, const Digest& key) {
  tree_.WritingFor({}, {});
  auto written = index.Write([&](SearchPart part, std::string_view name, std::string_view bytes) {
    return tree_.WriteFile(SearchPartPath(out_, part, name), bytes, 0644, key);
  });
  if (!written) return written;
  return tree_.WriteFile(TopPath(out_, kSearchLibraryFile), SearchScript(), 0644);
}

bool Publisher::SearchUnchanged(const Digest& key) const {
  return tree_.CanKeepAll(kSearchFolder, SearchPartPath(out_, SearchPart::kHead), key);
}

Status Publisher::KeepSearch(const Digest& key) {
  tree_.WritingFor({}, {});
  if (auto kept = tree_.KeepAll(kSearchFolder, key); !kept) return kept;
  return tree_.WriteFile(TopPath(out_, kSearchLibraryFile), SearchScript(), 0644);
}

Status Publisher::WriteIndexPage(const MenuItem& root) {
  const MenuItem* first = FirstPage(root);
  if (!first) return {};
  tree_.WritingFor({}, {});
  return tree_.WriteFile(TopPath(out_, kIndexPageFile), IndexPage(LinkFromTop(first->Link)), 0644);
}

Status Publisher::WriteRecentChanges(const RecentView& view) {
  if (auto ok = tree_.WriteFile(TopPath(out_, kRecentPageFile), RecentChangesPage(view), 0644); !ok) return ok;
  return tree_.WriteFile(TopPath(out_, kRecentFeedFile), RecentChangesFeed(view), 0644);
}

Status Publisher::WriteNotFoundPage() {
  tree_.WritingFor({}, {});
  return tree_.WriteFile(TopPath(out_, kNotFoundPageFile), renderer_.NotFoundPage(), 0644);
}

}  // namespace quillbook::site
