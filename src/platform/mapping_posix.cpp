#include "platform/mapping.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace pellacot::platform {

namespace {

// The mappings the fault handler knows. It may take no lock, so each is a
// slot of atomics, claimed by its mapping and cleared before the unmapping.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};  // 0: free
    std::atomic<std::uintptr_t> end{0};    // the mapping's end, a page boundary
    std::atomic<bool> shrank{false};
};
constexpr int slotcount = 64;
Slot slots[slotcount];
std::uintptr_t pagesize = 4096;
struct sigaction previous {};

// A look past the end of a mapped file that got shorter: the rest of the
// mapping becomes zeros, so that the look and every later one succeed, and
// the slot says so. A fault anywhere else is no business of ours: the
// handler there before takes over, and the fault comes again to it.
extern "C" void onbusfault(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) continue;
        const std::uintptr_t page = address & ~(pagesize - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        slot.shrank.store(true, std::memory_order_release);
        return;
    }
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    }
    ::sigaction(SIGBUS, &previous, nullptr);
}

void installhandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size > 0) pagesize = static_cast<std::uintptr_t>(size);
        struct sigaction action {};
        action.sa_sigaction = onbusfault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous);
    });
}

}  // namespace

bool MappedFile::offered() { return true; }

std::unique_ptr<MappedFile> MappedFile::map(int fd, std::int64_t size) {
    if (size <= 0 || static_cast<std::uint64_t>(size) > SIZE_MAX / 2) return nullptr;
    installhandler();
    int slot = 0;
    for (; slot < slotcount; ++slot) {
        std::uintptr_t free = 0;
        // Claimed with a value no mapping has, until the mapping is made.
        if (slots[slot].begin.compare_exchange_strong(free, UINTPTR_MAX)) break;
    }
    if (slot == slotcount) return nullptr;
    const auto length = static_cast<std::size_t>(size);
    void* data = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        slots[slot].begin.store(0, std::memory_order_release);
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    slots[slot].shrank.store(false, std::memory_order_relaxed);
    slots[slot].end.store((begin + length + pagesize - 1) & ~(pagesize - 1), std::memory_order_release);
    slots[slot].begin.store(begin, std::memory_order_release);
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<char*>(data), size, slot));
}

MappedFile::~MappedFile() {
    Slot& slot = slots[slot_];
    slot.end.store(0, std::memory_order_release);
    slot.begin.store(UINTPTR_MAX, std::memory_order_release);
    ::munmap(data_, static_cast<std::size_t>(size_));
    slot.begin.store(0, std::memory_order_release);
}

bool MappedFile::shrank() const { return slots[slot_].shrank.load(std::memory_order_acquire); }

void MappedFile::release() {
    // Zeros put in place of a shrunk file's end stay: they hold no file pages.
    if (!shrank()) ::madvise(data_, static_cast<std::size_t>(size_), MADV_DONTNEED);
}

}  // namespace pellacot::platform
