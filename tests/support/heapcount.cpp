#include "support/heapcount.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> allocations{0};

// Each block carries its size in front, aligned for any type.
constexpr std::size_t front = alignof(std::max_align_t);

void* take(std::size_t n) {
    void* block = std::malloc(n + front);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = n;
    allocations.fetch_add(1);
    const std::size_t now = live.fetch_add(n) + n;
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(block) + front;
}

void give(void* p) {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - front;
    live.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

namespace pellacot::testing {

std::size_t heaplive() { return live.load(); }
std::size_t heappeak() { return peak.load(); }
void resetheappeak() { peak.store(live.load()); }
std::size_t heapallocations() { return allocations.load(); }

}  // namespace pellacot::testing
