#pragma once
#include <cstddef>

// The number of heap blocks asked for since the program started, through operator new and through
// the C library's allocation functions alike; a benchmark takes the difference over its loop to show
// how many a steady frame makes.
std::size_t heap_allocations();
