#pragma once
// The bytes a test executable holds on the heap, counted by replacing the
// global operator new and delete (heapcount.cpp, linked into the executables
// that measure memory). It sees every C++ allocation of the code under test,
// so a test can bound what a reader holds without trusting the reader's own
// account of it. Memory of C libraries (malloc) is not counted.

#include <cstddef>

namespace pellacot::testing {

// Bytes allocated through operator new and not yet freed.
std::size_t heaplive();
// The most heaplive() has been since the last resetheappeak().
std::size_t heappeak();
void resetheappeak();
// Blocks allocated through operator new so far, freed or not.
std::size_t heapallocations();

}  // namespace pellacot::testing
