#include "run/allocator.hpp"

#include <malloc.h>

namespace quillbook::run {

void LimitArenas() { ::mallopt(M_ARENA_MAX, 4); }

void ReturnFreeMemory() { ::malloc_trim(0); }

}  // namespace quillbook::run
