#include "mail/dbxsource.hpp"

#include "mail/headerfields.hpp"

#include <algorithm>
#include <cstring>

namespace pellacot::mail {

namespace {

// File header: magic, then (among much else) the number of messages in the
// tree and the offset of its root node.
constexpr std::int64_t fileheadersize = 0x24BC;
constexpr std::size_t headerneeded = 0xE8;
constexpr std::size_t countat = 0xC4;
constexpr std::size_t rootat = 0xE4;
constexpr unsigned char magic[8] = {0xcf, 0xad, 0x12, 0xfe, 0xc5, 0xfd, 0x74, 0x6f};

// Message block: own offset, 0x200, bytes used, next block; then the text.
constexpr std::uint32_t blocksize = 0x210;
constexpr std::uint32_t blockhead = 16;
constexpr std::uint32_t blockdata = 0x200;
// A block of a deleted message: 0x1fc and 0x210 in place of 0x200 and the
// bytes used; the first word of its text holds the previous block's offset.
constexpr std::uint32_t freebodylength = 0x1FC;
constexpr std::uint32_t freeusedword = 0x210;

// Tree node: own offset, 0, leftmost child, parent, id, entry count, 0,
// values under the leftmost child, then entries of (value, child, values
// under child).
constexpr std::size_t nodehead = 0x18;
constexpr std::size_t nodeentry = 12;
constexpr int nodemaxentries = 0x33;
// A real tree of 0x33 entries per node is a handful of levels deep; anything
// deeper is a damaged file leading the walk in circles.
constexpr std::size_t maxdepth = 64;

// Message info object: own offset, length of its body, 0, entry count,
// change count, entries (index | 0x80 when the 3-byte value is direct), then
// the data the indirect entries point into. Entry 4 is the first block.
constexpr std::size_t infohead = 12;
constexpr unsigned infofirstblock = 0x04;
constexpr std::uint32_t infomaxlength = 1u << 20;

constexpr std::size_t scanwindow = 1 << 20;

std::uint32_t word(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

}  // namespace

DbxSource::DbxSource(std::unique_ptr<ByteFile> file, const SourceOptions& options, std::string name)
    : file_(std::move(file)),
      options_(options),
      name_(std::move(name)),
      size_(file_->size()),
      blocks_(*file_, scanwindow),
      meta_(*file_, 1 << 16) {
    total_ = size_;
    lastused_ = used_.end();
}

Pulled DbxSource::failure() {
    Pulled p;
    p.kind = Pulled::Kind::failure;
    p.error = failure_.empty() ? file_->error() : failure_;
    if (p.error.empty()) p.error = "cannot read " + name_;
    phase_ = Phase::done;
    return p;
}

Pulled DbxSource::message(bool recovered, bool damaged) {
    setconsumed(progress_);
    Pulled p;
    p.kind = Pulled::Kind::message;
    p.text = text_;
    p.recovered = recovered;
    p.damaged = damaged;
    return p;
}

void DbxSource::start() {
    const char* h = meta_.view(0, headerneeded);
    if (h == nullptr) {
        if (meta_.status() != Window::Status::failed)
            failure_ = name_ + " is cut short: " + std::to_string(size_) +
                       " bytes are too few for the header of a .dbx mail folder.";
        phase_ = Phase::done;
        return;
    }
    if (std::memcmp(h, magic, sizeof magic) != 0) {
        failure_ = name_ + " is not a .dbx mail folder.";
        phase_ = Phase::done;
        return;
    }
    const std::uint32_t count = word(h + countat);
    const std::uint32_t root = word(h + rootat);
    phase_ = Phase::tree;
    enter(root, count);
}

void DbxSource::countlost(std::uint32_t claimed) {
    // The count of values under a node comes from the damaged file too: take
    // it only when as many messages could fit.
    const std::int64_t plausible = size_ / blocksize;
    damaged_ += (claimed > 0 && static_cast<std::int64_t>(claimed) <= plausible) ? claimed : 1;
}

void DbxSource::enter(std::uint32_t node, std::uint32_t claimed) {
    if (node == 0) {
        if (claimed > 0) countlost(claimed);
        return;
    }
    if (stack_.size() >= maxdepth || !seennodes_.insert(node).second) {
        countlost(claimed);
        return;
    }
    const char* p = meta_.view(node, nodehead);
    if (p == nullptr || word(p) != node || static_cast<unsigned char>(p[17]) > nodemaxentries) {
        countlost(claimed);
        return;
    }
    const int count = static_cast<unsigned char>(p[17]);
    const std::size_t length = nodehead + nodeentry * static_cast<std::size_t>(count);
    p = meta_.view(node, length);
    if (p == nullptr || !claim(node, static_cast<std::int64_t>(length))) {
        countlost(claimed);
        return;
    }
    Frame frame;
    frame.child0 = word(p + 8);
    frame.under0 = word(p + 20);
    frame.count = count;
    for (int i = 0; i < count; ++i) {
        const char* e = p + nodehead + nodeentry * static_cast<std::size_t>(i);
        frame.entries[static_cast<std::size_t>(i)] = {word(e), word(e + 4), word(e + 8)};
    }
    stack_.push_back(frame);
    progress_ += static_cast<std::int64_t>(length);
}

bool DbxSource::readinfo(std::uint32_t offset, std::uint32_t& firstblock) {
    if (offset == 0) return false;
    const char* p = meta_.view(offset, infohead);
    if (p == nullptr || word(p) != offset) return false;
    const std::uint32_t length = word(p + 4);
    const std::size_t count = static_cast<unsigned char>(p[10]);
    const std::size_t entriesend = infohead + 4 * count;
    p = meta_.view(offset, entriesend);
    if (p == nullptr || length < 4 * count) return false;
    bool found = false;
    for (std::size_t i = 0; i < count && !found; ++i) {
        const std::uint32_t entry = word(p + infohead + 4 * i);
        if ((entry & 0x7F) != infofirstblock) continue;
        const std::uint32_t value = entry >> 8;
        if (entry & 0x80) {
            firstblock = value;
        } else {
            if (std::uint64_t(value) + 4 > length - 4 * count) return false;
            const char* v = meta_.view(std::int64_t(offset) + std::int64_t(entriesend) + value, 4);
            if (v == nullptr) return false;
            firstblock = word(v);
        }
        found = true;
    }
    if (!found || firstblock == 0) return false;
    // The whole object is ours when its length is believable; else at least
    // its entries, so that no second tree entry reads it again.
    const std::int64_t objectsize =
        (length <= infomaxlength && std::int64_t(offset) + std::int64_t(infohead) + length <= size_)
            ? std::int64_t(infohead) + length
            : std::int64_t(entriesend);
    if (!claim(offset, objectsize)) return false;
    progress_ += objectsize;
    return true;
}

bool DbxSource::collect(const char* data, std::size_t n) {
    if (!collecting_) return false;
    text_.append(data, n);
    if (options_.headersonly && endatheader(text_, resume_, maxheaderbytes, cut_)) collecting_ = false;
    return true;
}

DbxSource::Chain DbxSource::readchain(std::uint32_t first) {
    text_.clear();
    collecting_ = true;
    cut_ = false;
    resume_ = 0;
    std::uint32_t at = first;
    for (;;) {
        const char* p = blocks_.view(at, blockhead);
        if (p == nullptr) return blocks_.status() == Window::Status::failed ? Chain::failed : Chain::broken;
        const std::uint32_t own = word(p), body = word(p + 4), used = word(p + 8), next = word(p + 12);
        if (own != at || body != blockdata || used > blockdata) return Chain::broken;
        // A block already read belongs to a loop in this chain or to another
        // message's chain: either way the link is wrong.
        if (!claim(at, std::min<std::int64_t>(blocksize, size_ - at))) return Chain::broken;
        p = blocks_.view(std::int64_t(at) + blockhead, used);
        if (p == nullptr) return blocks_.status() == Window::Status::failed ? Chain::failed : Chain::broken;
        collect(p, used);
        progress_ += blocksize;
        if (next == 0) return Chain::complete;
        at = next;
    }
}

bool DbxSource::claim(std::int64_t offset, std::int64_t length) {
    const std::int64_t end = offset + length;
    // The common case: the next block of a contiguous run.
    if (lastused_ != used_.end() && lastused_->second == offset) {
        const auto after = std::next(lastused_);
        if (after != used_.end() && after->first < end) return false;
        lastused_->second = end;
        if (after != used_.end() && after->first == end) {
            lastused_->second = after->second;
            used_.erase(after);
        }
        return true;
    }
    auto after = used_.upper_bound(offset);
    if (after != used_.end() && after->first < end) return false;
    if (after != used_.begin()) {
        const auto before = std::prev(after);
        if (before->second > offset) return false;
        if (before->second == offset) {
            before->second = end;
            if (after != used_.end() && after->first == end) {
                before->second = after->second;
                used_.erase(after);
            }
            lastused_ = before;
            return true;
        }
    }
    auto inserted = used_.emplace_hint(after, offset, end);
    if (after != used_.end() && after->first == end) {
        inserted->second = after->second;
        used_.erase(after);
    }
    lastused_ = inserted;
    return true;
}

void DbxSource::scanfree() {
    // Every stretch of the file that no tree entry accounted for.
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
    std::int64_t at = std::min(size_, fileheadersize);
    for (const auto& [start, end] : used_) {
        if (end <= at) continue;
        if (start > at) gaps.emplace_back(at, std::min(start, size_));
        at = std::max(at, end);
    }
    if (at < size_) gaps.emplace_back(at, size_);

    for (const auto& [gapstart, gapend] : gaps) {
        std::int64_t o = (gapstart + 3) & ~std::int64_t(3);
        while (o + std::int64_t(blockhead) <= gapend) {
            const std::size_t m = static_cast<std::size_t>(std::min<std::int64_t>(scanwindow, gapend - o));
            const char* p = blocks_.view(o, m);
            if (p == nullptr) {
                if (blocks_.status() == Window::Status::failed) phase_ = Phase::done;
                return;
            }
            std::size_t i = 0;
            for (; i + blockhead <= m; i += 4) {
                const std::int64_t here = o + static_cast<std::int64_t>(i);
                if (std::int64_t(word(p + i)) != here) continue;
                const std::uint32_t body = word(p + i + 4), used = word(p + i + 8), next = word(p + i + 12);
                const bool normal = body == blockdata && used <= blockdata;
                const bool freeform = body == freebodylength && used == freeusedword;
                if (!normal && !freeform) continue;
                const std::int64_t textend = here + blockhead + (normal ? used : blockdata);
                if (textend > gapend) continue;
                if (next != 0 && ((next & 3) != 0 || next < fileheadersize ||
                                  std::int64_t(next) + std::int64_t(blockhead) > size_))
                    continue;
                candidates_.push_back({static_cast<std::uint32_t>(here), next,
                                       static_cast<std::uint16_t>(normal ? used : blockdata), freeform});
            }
            o += static_cast<std::int64_t>(i);
        }
        progress_ += gapend - gapstart;
        setconsumed(progress_);
    }

    pointedto_.assign(candidates_.size(), false);
    visited_.assign(candidates_.size(), false);
    for (const Candidate& c : candidates_) {
        if (c.next == 0) continue;
        const auto it = std::lower_bound(candidates_.begin(), candidates_.end(), c.next,
                                         [](const Candidate& x, std::uint32_t v) { return x.offset < v; });
        if (it != candidates_.end() && it->offset == c.next)
            pointedto_[std::size_t(it - candidates_.begin())] = true;
    }
}

DbxSource::Chain DbxSource::followcandidates(std::size_t first) {
    text_.clear();
    collecting_ = true;
    cut_ = false;
    resume_ = 0;
    std::size_t j = first;
    Chain result = Chain::complete;
    bool lastfree = false;
    for (;;) {
        visited_[j] = true;
        const Candidate c = candidates_[j];
        const char* p = blocks_.view(std::int64_t(c.offset) + blockhead, c.length);
        if (p == nullptr) {
            result = blocks_.status() == Window::Status::failed ? Chain::failed : Chain::broken;
            break;
        }
        lastfree = c.freeform;
        if (c.freeform)
            collect(p + 4, c.length - 4);  // the first word links back, its text is lost
        else
            collect(p, c.length);
        if (c.next == 0) break;
        const auto it = std::lower_bound(candidates_.begin(), candidates_.end(), c.next,
                                         [](const Candidate& x, std::uint32_t v) { return x.offset < v; });
        if (it == candidates_.end() || it->offset != c.next ||
            visited_[std::size_t(it - candidates_.begin())]) {
            result = Chain::broken;
            break;
        }
        j = std::size_t(it - candidates_.begin());
    }
    // The last block of a deleted message keeps its unused tail of zeros.
    if (lastfree && collecting_)
        while (!text_.empty() && text_.back() == '\0') text_.pop_back();
    return result;
}

Pulled DbxSource::next() {
    for (;;) {
        switch (phase_) {
            case Phase::start:
                start();
                if (phase_ == Phase::done) return failure();
                continue;
            case Phase::tree: {
                if (stack_.empty()) {
                    phase_ = Phase::scan;
                    continue;
                }
                Frame& frame = stack_.back();
                const int state = frame.state++;
                if (state == 0) {
                    const std::uint32_t child = frame.child0, under = frame.under0;
                    enter(child, under);
                } else if ((state - 1) / 2 >= frame.count) {
                    stack_.pop_back();
                } else if ((state - 1) % 2 == 1) {
                    const Entry e = frame.entries[std::size_t((state - 1) / 2)];
                    enter(e.child, e.under);
                } else {
                    const Entry e = frame.entries[std::size_t((state - 1) / 2)];
                    std::uint32_t first = 0;
                    if (!readinfo(e.value, first)) {
                        if (meta_.status() == Window::Status::failed) return failure();
                        ++damaged_;
                        continue;
                    }
                    const Chain chain = readchain(first);
                    if (chain == Chain::failed) return failure();
                    const bool damaged = chain == Chain::broken || cut_;
                    if (damaged) ++damaged_;
                    if (text_.empty()) continue;
                    return message(false, damaged);
                }
                if (meta_.status() == Window::Status::failed) return failure();
                continue;
            }
            case Phase::scan:
                scanfree();
                if (phase_ == Phase::done) return failure();
                phase_ = Phase::recover;
                continue;
            case Phase::recover:
            case Phase::cycles: {
                const bool cycles = phase_ == Phase::cycles;
                while (nextcandidate_ < candidates_.size()) {
                    const std::size_t i = nextcandidate_++;
                    if (visited_[i] || (!cycles && pointedto_[i])) continue;
                    const Chain chain = followcandidates(i);
                    if (chain == Chain::failed) return failure();
                    // A chain no head leads into has lost its start.
                    const bool damaged = cycles || chain == Chain::broken || cut_;
                    if (damaged) ++damaged_;
                    if (text_.empty()) continue;
                    return message(true, damaged);
                }
                nextcandidate_ = 0;
                phase_ = cycles ? Phase::done : Phase::cycles;
                continue;
            }
            case Phase::done:
                break;
        }
        break;
    }
    setconsumed(total_);
    return {};
}

}  // namespace pellacot::mail
