#pragma once
// A set of small numbers (word offsets into a file) kept as bits, in pages
// that exist only once a bit in them is set: memory grows with the part of
// the range in use, at one bit per number, whatever a file claims.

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
    static constexpr unsigned pageshift = 15;  // 32768 bits, 4 KiB a page
    static constexpr std::uint64_t pagebits = std::uint64_t(1) << pageshift;
    static constexpr std::size_t pagewords = pagebits / 64;
    using Page = std::unique_ptr<std::uint64_t[]>;

    std::uint64_t* page(std::uint64_t i);

    std::uint64_t size_;
    std::vector<Page> pages_;
    std::size_t allocated_ = 0;
};

}  // namespace pellacot::mail
