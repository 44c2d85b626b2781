/*
 * Keeps a set of numbers below a fixed size in pages of pagesize numbers, each page created only
 * when a number in it is first set. The outer methods split every query or range at page
 * boundaries and pass page-relative offsets to Page. A Page has three states: a sorted list of
 * 16-bit offsets; a bit array of pagewords words, taken once setrange could push the list past
 * mostlisted; or full, with count equal to pagesize and neither list nor bits held. Every Page
 * method tests full() first, and a page never created reads as empty.
 */
#include "mail/sparsebits.hpp"

#include <algorithm>
#include <bit>

namespace pellacot::mail {

namespace {

// The bits [from, to) of a 64-bit word, from < to <= 64.
std::uint64_t maskof(unsigned from, unsigned to) {
    // Shifting a 64-bit value by 64 is undefined in C++, so to == 64 takes the all-ones word
    // directly. Example: maskof(3, 6) is high 0b111111 with the low three bits cleared, giving
    // 0b111000.
    const std::uint64_t high = to == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1;
    return high & ~((std::uint64_t(1) << from) - 1);
}

}  // namespace

void SparseBits::Page::tobits() {
    // make_unique of an array value-initialises the words, so only the listed offsets end up set;
    // count already equals the list's length and stays as it is.
    bits = std::make_unique<std::uint64_t[]>(pagewords);  // zeroed
    for (const std::uint16_t i : list) bits[i / 64] |= std::uint64_t(1) << (i % 64);
    // Swapping with an empty vector gives up the list's storage, which clear() would keep; bytes()
    // counts capacity, so the release shows there.
    std::vector<std::uint16_t>().swap(list);
}

bool SparseBits::Page::test(std::uint32_t i) const {
    if (full()) return true;
    if (bits) return ((bits[i / 64] >> (i % 64)) & 1) != 0;
    // The list stays sorted, so a binary search is enough; i is below pagesize (32768) and fits in
    // 16 bits.
    return std::binary_search(list.begin(), list.end(), static_cast<std::uint16_t>(i));
}

bool SparseBits::Page::any(std::uint32_t from, std::uint32_t to) const {
    if (full()) return from < to;
    if (!bits) {
        const auto it = std::lower_bound(list.begin(), list.end(), static_cast<std::uint16_t>(from));
        return it != list.end() && *it < to;
    }
    while (from < to) {
        // (from | 63) + 1 is the next multiple of 64, so each pass covers one word's share of the
        // range. Example: from 70 and to 300 give wordend 128, and the mask covers bits 6 to 63 of
        // word 1.
        const std::uint32_t wordend = std::min(to, (from | 63) + 1);
        const unsigned a = from % 64;
        if (bits[from / 64] & maskof(a, a + (wordend - from))) return true;
        from = wordend;
    }
    return false;
}

void SparseBits::Page::setrange(std::uint32_t from, std::uint32_t to) {
    if (full()) return;
    // A whole-page range skips both containers and goes straight to the full state, freeing any
    // list or bits.
    if (from == 0 && to == pagesize) {
        bits.reset();
        std::vector<std::uint16_t>().swap(list);
        count = pagesize;
        return;
    }
    // The sum counts overlapping offsets twice, so it may switch a little early, but it never lets
    // the list grow past mostlisted.
    if (!bits && list.size() + (to - from) > mostlisted) tobits();
    if (!bits) {
        if (list.empty() || list.back() < from) {  // the common case: in order
            for (std::uint32_t i = from; i < to; ++i) list.push_back(static_cast<std::uint16_t>(i));
            // Appending keeps the list sorted only because every new offset lies above
            // list.back().
            count = static_cast<std::uint32_t>(list.size());
            return;
        }
        // [from, to) in place of the numbers of the list within it.
        const auto first = std::lower_bound(list.begin(), list.end(), static_cast<std::uint16_t>(from));
        // [first, last) are the listed offsets already inside [from, to). The comparator takes to
        // as a 32-bit value because to can equal pagesize, which would wrap to 0 as a 16-bit
        // value.
        const auto last =
            std::lower_bound(first, list.end(), to, [](std::uint16_t v, std::uint32_t t) { return v < t; });
        // The slot is kept as an index because insert may reallocate and invalidate first.
        const auto at = static_cast<std::size_t>(first - list.begin());
        const auto replaced = static_cast<std::size_t>(last - first);
        const std::size_t n = to - from;
        // Example: list {3, 4, 10} and range [4, 8) give replaced 1 and n 4, so three slots go in
        // before 10, and the loop below writes {3, 4, 5, 6, 7, 10}.
        if (n > replaced)
            list.insert(last, n - replaced, 0);
        else
            list.erase(first + static_cast<std::ptrdiff_t>(n), last);
        for (std::size_t k = 0; k < n; ++k) list[at + k] = static_cast<std::uint16_t>(from + k);
        count = static_cast<std::uint32_t>(list.size());
        return;
    }
    while (from < to) {
        const std::uint32_t wordend = std::min(to, (from | 63) + 1);
        const unsigned a = from % 64;
        const std::uint64_t mask = maskof(a, a + (wordend - from));
        // Only bits that were clear add to count, so setting a range twice leaves count unchanged.
        count += static_cast<std::uint32_t>(std::popcount(mask & ~bits[from / 64]));
        bits[from / 64] |= mask;
        from = wordend;
    }
    // A page that became full drops its bits; the methods answer from full() before reading bits.
    if (full()) bits.reset();
}

std::uint32_t SparseBits::Page::nextset(std::uint32_t from) const {
    if (full()) return from;
    if (!bits) {
        const auto it = std::lower_bound(list.begin(), list.end(), static_cast<std::uint16_t>(from));
        return it == list.end() ? pagesize : *it;
    }
    while (from < pagesize) {
        const std::uint64_t word = bits[from / 64] >> (from % 64);
        if (word != 0) return from + static_cast<std::uint32_t>(std::countr_zero(word));
        from = (from | 63) + 1;
    }
    return pagesize;
}

std::uint32_t SparseBits::Page::nextclear(std::uint32_t from) const {
    if (full()) return pagesize;
    if (!bits) {
        auto it = std::lower_bound(list.begin(), list.end(), static_cast<std::uint16_t>(from));
        // Walks the run of consecutive listed offsets from from onward; the first gap is clear.
        // Example: list {5, 6, 7, 9} and from 5 return 8.
        while (it != list.end() && *it == from) {
            ++it;
            ++from;
        }
        return from;
    }
    while (from < pagesize) {
        // Inverting makes a clear bit a set one; the zeros shifted in at the top read as set, so
        // they give no false hit.
        const std::uint64_t word = ~bits[from / 64] >> (from % 64);
        if (word != 0) return from + static_cast<std::uint32_t>(std::countr_zero(word));
        from = (from | 63) + 1;
    }
    return pagesize;
}

std::size_t SparseBits::Page::bytes() const {
    return sizeof(Page) +
           (bits ? pagewords * sizeof(std::uint64_t) : list.capacity() * sizeof(std::uint16_t));
}

// The page count rounds up: a size of 32769 takes two slots, both null at first.
SparseBits::SparseBits(std::uint64_t size) : size_(size), pages_((size + pagesize - 1) / pagesize) {}

SparseBits::Page& SparseBits::page(std::uint64_t i) {
    // Only setrange reaches this, so reads never allocate a page.
    std::unique_ptr<Page>& p = pages_[i >> pageshift];
    if (!p) p = std::make_unique<Page>();
    return *p;
}

bool SparseBits::test(std::uint64_t i) const {
    if (i >= size_) return false;
    const Page* p = find(i);
    return p != nullptr && p->test(static_cast<std::uint32_t>(i % pagesize));
}

void SparseBits::set(std::uint64_t i) { setrange(i, i + 1); }

bool SparseBits::any(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, size_);
    while (from < to) {
        // base is the first number of from's page; end stops at to or at the next page boundary.
        const std::uint64_t base = from - from % pagesize;
        const std::uint64_t end = std::min(to, base + pagesize);
        const Page* p = find(from);
        if (p != nullptr &&
            p->any(static_cast<std::uint32_t>(from - base), static_cast<std::uint32_t>(end - base)))
            return true;
        from = end;
    }
    return false;
}

void SparseBits::setrange(std::uint64_t from, std::uint64_t to) {
    to = std::min(to, size_);
    while (from < to) {
        const std::uint64_t base = from - from % pagesize;
        const std::uint64_t end = std::min(to, base + pagesize);
        page(from).setrange(static_cast<std::uint32_t>(from - base), static_cast<std::uint32_t>(end - base));
        from = end;
    }
}

std::uint64_t SparseBits::nextset(std::uint64_t from) const {
    while (from < size_) {
        const std::uint64_t base = from - from % pagesize;
        if (const Page* p = find(from)) {
            const std::uint32_t hit = p->nextset(static_cast<std::uint32_t>(from - base));
            if (hit < pagesize) return std::min(size_, base + hit);
        }
        from = base + pagesize;
    }
    return size_;
}

std::uint64_t SparseBits::nextclear(std::uint64_t from) const {
    while (from < size_) {
        const std::uint64_t base = from - from % pagesize;
        const Page* p = find(from);
        if (p == nullptr) return from;
        const std::uint32_t hit = p->nextclear(static_cast<std::uint32_t>(from - base));
        // The last page can reach past size_, and offsets there read as clear, so min turns such a
        // hit into size(), meaning none.
        if (hit < pagesize) return std::min(size_, base + hit);
        from = base + pagesize;
    }
    return size_;
}

std::size_t SparseBits::bytes() const {
    // Counts the slot vector's capacity and then each created page.
    std::size_t n = pages_.capacity() * sizeof(std::unique_ptr<Page>);
    for (const auto& p : pages_)
        if (p) n += p->bytes();
    return n;
}

}  // namespace pellacot::mail
