#pragma once
// Giving memory back to the system.

namespace pellacot {

// Returns the free memory the allocator keeps to the system, where the
// allocator can: after a very large message, the arenas of the threads that
// parsed it would otherwise each keep the most it ever needed. Costs a walk
// over the allocator's free lists; for the rare moments after a large
// block was freed.
void givebackfreememory();

}  // namespace pellacot
