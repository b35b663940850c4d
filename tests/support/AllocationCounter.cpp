// Replaces every unaligned form of the global operator new and delete with counting ones over malloc/free.
// All of them are replaced together: a form left to the runtime (say the nothrow new that std::stable_sort
// uses) would hand memory to a replaced delete it did not come from, which AddressSanitizer reports as an
// alloc-dealloc mismatch. The aligned forms stay the runtime's, paired with its own aligned deletes.
#include "tests/support/AllocationCounter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

thread_local std::size_t gThreadAllocations = 0;
std::atomic<std::size_t> gProcessAllocations{0};

void* allocate(std::size_t size) noexcept
{
    ++gThreadAllocations;
    gProcessAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size)
{
    if (void* p = allocate(size))
    {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

namespace zq::test
{

std::size_t allocationsOnThisThread()
{
    return gThreadAllocations;
}

std::size_t allocationsInProcess()
{
    return gProcessAllocations.load(std::memory_order_relaxed);
}

} // namespace zq::test

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return allocate(size);
}

// g++ 12 pairs the replaced operator new with these frees after inlining and reports a mismatch that is not
// one (-Wmismatched-new-delete false positive): both halves of the pair are replaced here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t /*size*/) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t /*size*/) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t& /*tag*/) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t& /*tag*/) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
