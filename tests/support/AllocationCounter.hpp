// Allocation counts for programs that link tests/support/AllocationCounter.cpp, which replaces the global
// allocation functions.
#pragma once

#include <cstddef>

namespace zq::test
{

/// Allocations made so far by the calling thread, through any form of operator new.
std::size_t allocationsOnThisThread();

/// Allocations made so far by the whole process, through any form of operator new.
std::size_t allocationsInProcess();

} // namespace zq::test
