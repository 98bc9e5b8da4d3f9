#pragma once
// A benchmark binary that links alloc_count.cpp counts every operator new, so that a benchmark can
// show a path allocates nothing: read the count before and after.
namespace ach::bench {

long long allocations();

}  // namespace ach::bench
