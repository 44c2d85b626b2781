#pragma once
// A set of small numbers (word offsets into a file), in pages of 32768 that
// exist only once a number in them is set. A page holds its numbers as a
// sorted list while they are few (up to 512) and as bits once they are many,
// so a page costs at most 4 KiB (one bit per number) and a sparse one far
// less: the set stays a small fraction of the range however it is filled.
// A page that holds all its numbers lets go of its bits: a file read whole
// (every block of a well-made .dbx) costs next to nothing.

#include <cstdint>
#include <memory>
#include <vector>

namespace pellacot::mail {

class SparseBits {
public:
    // Numbers 0 to size - 1.
    explicit SparseBits(std::uint64_t size = 0);

    std::uint64_t size() const { return size_; }
    bool test(std::uint64_t i) const;
    void set(std::uint64_t i);
    // Whether any number of [from, to) is in the set.
    bool any(std::uint64_t from, std::uint64_t to) const;
    void setrange(std::uint64_t from, std::uint64_t to);
    // The first number at or after from that is (nextset) or is not
    // (nextclear) in the set; size() when there is none.
    std::uint64_t nextset(std::uint64_t from) const;
    std::uint64_t nextclear(std::uint64_t from) const;
    // Memory the pages hold, in bytes.
    std::size_t bytes() const;

private:
    static constexpr unsigned pageshift = 15;
    static constexpr std::uint32_t pagesize = std::uint32_t(1) << pageshift;
    static constexpr std::size_t pagewords = pagesize / 64;
    // A list longer than this would be slow to insert into (and take a
    // quarter of the room of the bits): bits from here on.
    static constexpr std::size_t mostlisted = pagesize / 64;

    struct Page {
        std::vector<std::uint16_t> list;        // sorted, while bits is null
        std::unique_ptr<std::uint64_t[]> bits;  // once the list grew too long
        std::uint32_t count = 0;                // numbers in the page
        bool full() const { return count == pagesize; }
        void tobits();
        bool test(std::uint32_t i) const;
        bool any(std::uint32_t from, std::uint32_t to) const;
        void setrange(std::uint32_t from, std::uint32_t to);
        // The first number of [from, pagesize) in (or not in) the page; pagesize when none.
        std::uint32_t nextset(std::uint32_t from) const;
        std::uint32_t nextclear(std::uint32_t from) const;
        std::size_t bytes() const;
    };

    Page& page(std::uint64_t i);
    const Page* find(std::uint64_t i) const { return pages_[i >> pageshift].get(); }

    std::uint64_t size_;
    std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace pellacot::mail
