/*
 * Replaces the global allocation functions so that a test can count heap allocations over a
 * stretch of code. CountAllocations opens and closes the counting window, AllocationCount reads
 * the total and ResetAllocationCount zeroes it. Every replaced new (plain, array, nothrow or
 * aligned) bumps one shared counter while counting is on. The array forms forward to the plain
 * ones, so each allocation counts once. Memory comes from malloc or posix_memalign, and every
 * delete form returns it with free, so any new pairs with any delete.
 */
#include "vehicle/alloc_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both are atomic, so allocations on any thread can read the flag and bump the count.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

}  // namespace

void CountAllocations(bool on) {
    gCounting = on;
}
long AllocationCount() {
    return gAllocations.load();
}
void ResetAllocationCount() {
    gAllocations = 0;
}

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) ++gAllocations;
    // A zero-byte request asks malloc for one byte, so operator new still returns a distinct
    // non-null pointer.
    if (void* p = std::malloc(size ? size : 1)) return p;
    // When malloc fails, the throwing form raises bad_alloc itself.
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// Sized deletes ignore the size, since free needs none.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

// Every other form goes through malloc and free too, so that a library that
// news with one form and deletes with another (Mesa's compiler does) still pairs.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCounting.load(std::memory_order_relaxed)) ++gAllocations;
    // The nothrow form returns null when malloc fails.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

void* AlignedAllocation(std::size_t size, std::align_val_t alignment) {
    if (gCounting.load(std::memory_order_relaxed)) ++gAllocations;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requested
    // alignments are raised to that.
    const std::size_t a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    void* p = nullptr;
    // posix_memalign reports failure with a nonzero result; that becomes nullptr here and
    // bad_alloc in the throwing aligned new.
    return posix_memalign(&p, a, size ? size : 1) == 0 ? p : nullptr;
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = AlignedAllocation(size, alignment)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedAllocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AlignedAllocation(size, alignment);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
