#include "mail/sparsebits.hpp"

#include <algorithm>
#include <bit>

namespace pellacot::mail {

namespace {

// The bits [from, to) of a 64-bit word, from < to <= 64.
std::uint64_t maskof(unsigned from, unsigned to) {
    const std::uint64_t high = to == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1;
    return high & ~((std::uint64_t(1) << from) - 1);
}

}  // namespace

SparseBits::SparseBits(std::uint64_t size) : size_(size), pages_((size + pagebits - 1) / pagebits) {}

std::uint64_t* SparseBits::page(std::uint64_t i) {
    Page& p = pages_[i >> pageshift];
    if (!p) {
        p = std::make_unique<std::uint64_t[]>(pagewords);  // zeroed
        ++allocated_;
    }
    return p.get();
}

bool SparseBits::test(std::uint64_t i) const {
    if (i >= size_) return false;
    const Page& p = pages_[i >> pageshift];
    return p && ((p[(i & (pagebits - 1)) / 64] >> (i % 64)) & 1) != 0;
}

void SparseBits::set(std::uint64_t i) {
    if (i >= size_) return;
    page(i)[(i & (pagebits - 1)) / 64] |= std::uint64_t(1) << (i % 64);
}

bool SparseBits::any(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, size_);
    while (from < to) {
        const std::uint64_t pageend = std::min(to, (from | (pagebits - 1)) + 1);
        const Page& p = pages_[from >> pageshift];
        if (p) {
            while (from < pageend) {
                const std::uint64_t wordend = std::min(pageend, (from | 63) + 1);
                const unsigned a = unsigned(from % 64);
                const unsigned b = unsigned(wordend - (from - a));
                if (p[(from & (pagebits - 1)) / 64] & maskof(a, b)) return true;
                from = wordend;
            }
        }
        from = pageend;
    }
    return false;
}

void SparseBits::setrange(std::uint64_t from, std::uint64_t to) {
    to = std::min(to, size_);
    while (from < to) {
        const std::uint64_t wordend = std::min(to, (from | 63) + 1);
        const unsigned a = unsigned(from % 64);
        const unsigned b = unsigned(wordend - (from - a));
        page(from)[(from & (pagebits - 1)) / 64] |= maskof(a, b);
        from = wordend;
    }
}

std::uint64_t SparseBits::nextset(std::uint64_t from) const {
    while (from < size_) {
        const Page& p = pages_[from >> pageshift];
        const std::uint64_t pageend = std::min(size_, (from | (pagebits - 1)) + 1);
        if (p) {
            while (from < pageend) {
                const std::uint64_t word = p[(from & (pagebits - 1)) / 64] >> (from % 64);
                if (word != 0) {
                    const std::uint64_t hit = from + unsigned(std::countr_zero(word));
                    return hit < size_ ? hit : size_;
                }
                from = (from | 63) + 1;
            }
        }
        from = pageend;
    }
    return size_;
}

std::uint64_t SparseBits::nextclear(std::uint64_t from) const {
    while (from < size_) {
        const Page& p = pages_[from >> pageshift];
        if (!p) return from;
        const std::uint64_t pageend = std::min(size_, (from | (pagebits - 1)) + 1);
        while (from < pageend) {
            const std::uint64_t word = ~p[(from & (pagebits - 1)) / 64] >> (from % 64);
            if (word != 0) {
                const std::uint64_t hit = from + unsigned(std::countr_zero(word));
                return hit < size_ ? hit : size_;
            }
            from = (from | 63) + 1;
        }
    }
    return size_;
}

std::size_t SparseBits::bytes() const {
    return allocated_ * pagewords * sizeof(std::uint64_t) + pages_.capacity() * sizeof(Page);
}

}  // namespace pellacot::mail
