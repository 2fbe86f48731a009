// The C library allocator's settings for a run, and giving back what it holds free.
#pragma once

namespace quillbook::run {

/// Limits the allocator to four arenas, before any worker starts. Pages are
/// made on the workers and freed on the writer; with an arena per worker, each
/// keeps its own free menus and pages (tens of MB on a large wiki). With two,
/// fifteen workers wait on the arenas' locks for a fifth of their time (the
/// run took half as long again); four cost about 5 MB more on the medium
/// benchmark wiki.
void LimitArenas();

/// Gives the free memory the allocator holds back to the system: after a phase
/// that freed much (the source's working state, the pages' records), so that
/// the next phase's peak does not come on top of it.
void ReturnFreeMemory();

}  // namespace quillbook::run
