#pragma once
#include <cstddef>

// The number of heap allocations through operator new since the program started; a benchmark takes
// the difference over its loop to show how many a steady frame makes.
std::size_t heap_allocations();
