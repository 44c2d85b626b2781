#include "mail/dbxsource.hpp"

#include "common/charsets.hpp"
#include "mail/container.hpp"
#include "mail/headerfields.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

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

// The file info after the header names the folder (as it was first named:
// Folders.dbx has the name the user gave it since) at this offset.
constexpr std::int64_t fileinfoat = fileheadersize;
constexpr std::size_t fileinfolengthat = 0x1C;
constexpr std::size_t foldernameat = 0x105;
constexpr std::size_t foldernamemost = 0x100;

// Two messages are the same when their headers begin alike this far: the
// Received and Message-ID fields tell any two messages apart well before.
// Only the header counts, which a reading for headers only holds as well.
constexpr std::size_t samebytes = 2048;

std::uint32_t word(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

// Whether a block head's marks are those of a message block (0x200 and the
// bytes used) or of a deleted message's block.
bool isblock(std::uint32_t body, std::uint32_t used, bool& freeform) {
    freeform = body == freebodylength && used == freeusedword;
    return freeform || (body == blockdata && used <= blockdata);
}

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// A hash of up to samebytes of every message the file holds: four lanes of
// eight bytes a step, which do not wait for each other, then folded.
std::uint64_t headerhash(std::string_view s) {
    std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull ^ s.size(), 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                             0xD6E8FEB86659FD93ull};
    std::size_t i = 0;
    for (; i + 32 <= s.size(); i += 32)
        for (int k = 0; k < 4; ++k) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i + 8 * k, 8);
            lane[k] = mix(lane[k] ^ w, 0xA0761D6478BD642Full);
        }
    for (int k = 0; i < s.size(); i += 8, k = (k + 1) % 4) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, std::min<std::size_t>(8, s.size() - i));
        lane[k] = mix(lane[k] ^ w, 0xE7037ED1A0B428DBull);
    }
    std::uint64_t h =
        mix(lane[0] ^ lane[1], 0x8EBC6AF09C88C6E3ull) ^ mix(lane[2] ^ lane[3], 0x589965CC75374CC3ull);
    return mix(h, 0x1D8E4E27C47D124Full);
}

std::uint64_t sameness(const MessageText& message) {
    const std::string_view text = message.text;
    std::size_t header = message.headerend;
    if (header == std::string::npos) {
        std::size_t resume = 0;
        header = findheaderend(text, resume);
    }
    header = std::min(header, text.size());
    return headerhash(text.substr(0, std::min(header, samebytes)));
}

}  // namespace

DbxSource::DbxSource(std::unique_ptr<ByteFile> file, const SourceOptions& options, std::string name)
    : file_(std::move(file)),
      options_(options),
      name_(std::move(name)),
      size_(file_->size()),
      blocks_(*file_, scanwindow),
      meta_(*file_, 1 << 16),
      claimed_(static_cast<std::uint64_t>(std::max<std::int64_t>(size_, 0)) / 4 + 1) {
    total_ = size_;
    // The chains are followed block by block, most of whose bytes are not
    // wanted once a message's header is read: looked at in place, they are
    // not copied at all.
    file_->preferdirect();
}

Pulled DbxSource::failure() {
    phase_ = Phase::done;
    std::string error = failure_.empty() ? file_->error() : failure_;
    return Pulled::failure(error.empty() ? "cannot read " + name_ : std::move(error));
}

Pulled DbxSource::message(bool recovered, bool damaged) {
    setconsumed(progress_);
    if (damaged) ++damaged_;
    Pulled p;
    p.kind = Pulled::Kind::message;
    p.text = message_.text;
    p.folder = folder_;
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
    const std::uint32_t infolength = word(h + fileinfolengthat);
    if (infolength > foldernameat) {
        const std::size_t most = std::min<std::size_t>(infolength - foldernameat, foldernamemost);
        if (const char* n = meta_.view(fileinfoat + foldernameat, most)) {
            const std::string_view name(n, strnlen(n, most));
            // Written in the Windows code page of its machine.
            folder_ = repairutf8(name);
        }
    }
    phase_ = Phase::tree;
    enter(root, count);
}

void DbxSource::countlost(std::uint32_t claimed) {
    // The count of values under a node comes from the damaged file too: take
    // it only when as many messages could fit.
    const std::int64_t plausible = size_ / blocksize;
    lost_ += (claimed > 0 && static_cast<std::int64_t>(claimed) <= plausible) ? claimed : 1;
}

void DbxSource::enter(std::uint32_t node, std::uint32_t claimed) {
    if (node == 0) {
        if (claimed > 0) countlost(claimed);
        return;
    }
    if (stack_.size() >= maxdepth) {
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
    // A node read before (a loop in the tree) or lying across another object
    // claims nothing.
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

DbxSource::Chain DbxSource::readchain(std::uint32_t first) {
    message_.begin();
    // The blocks of a chain mostly follow each other in the file: a run of
    // such blocks is marked read in one go when it ends. A block right
    // after the run cannot overlap it, so only the blocks read before the
    // run need to be tested; a link anywhere else ends the run first, so a
    // loop back into it is seen. (Blocks at odd offsets leave a word
    // between them unclaimed: they are claimed one by one.)
    std::int64_t runstart = -1, runend = -1;  // none
    const auto endrun = [&] {
        if (runend > runstart)
            claimed_.setrange(static_cast<std::uint64_t>(runstart / 4),
                              static_cast<std::uint64_t>(runend / 4));
        runstart = runend = -1;
    };
    // Every way out of the chain ends the run.
    const auto end = [&](Chain chain) {
        endrun();
        return chain;
    };
    std::uint32_t at = first;
    for (;;) {
        const char* p = blocks_.view(at, blockhead);
        if (p == nullptr)
            return end(blocks_.status() == Window::Status::failed ? Chain::failed : Chain::broken);
        const std::uint32_t own = word(p), body = word(p + 4), used = word(p + 8), next = word(p + 12);
        if (own != at || body != blockdata || used > blockdata) return end(Chain::broken);
        // A block already read belongs to a loop in this chain or to another
        // message's chain: either way the link is wrong.
        const std::int64_t length = std::min<std::int64_t>(blocksize, size_ - at);
        if (at % 4 == 0 && std::int64_t(at) == runend) {
            if (claimed_.any(static_cast<std::uint64_t>(at / 4),
                             static_cast<std::uint64_t>((at + length) / 4)))
                return end(Chain::broken);
            runend = std::int64_t(at) + length;
        } else {
            endrun();
            if (!claim(at, length)) return end(Chain::broken);
            if (at % 4 == 0) {
                runstart = std::int64_t(at) + length;
                runend = runstart;
            }
        }
        p = blocks_.view(std::int64_t(at) + blockhead, used);
        if (p == nullptr)
            return end(blocks_.status() == Window::Status::failed ? Chain::failed : Chain::broken);
        message_.add(std::string_view(p, used), options_);
        progress_ += blocksize;
        if (next == 0) return end(Chain::complete);
        at = next;
    }
}

bool DbxSource::claim(std::int64_t offset, std::int64_t length) {
    // The words wholly inside the range: objects of a real file lie on word
    // boundaries, and of two that share a word's bytes each keeps the words
    // it fills, so that every range claimed is at most three bytes larger
    // than its words and no byte is in two ranges.
    const auto first = static_cast<std::uint64_t>((offset + 3) / 4);
    const auto last = static_cast<std::uint64_t>((offset + length) / 4);
    if (first >= last) return true;
    if (claimed_.any(first, last)) return false;
    claimed_.setrange(first, last);
    return true;
}

// Looks for block headers in one stretch of the file that no tree entry
// accounted for: a header names its own offset and has the marks of a
// message block or of a deleted message's, and its text lies in the stretch.
void DbxSource::scangap(std::int64_t gapstart, std::int64_t gapend) {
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
            const std::uint32_t used = word(p + i + 8);
            bool freeform = false;
            if (!isblock(word(p + i + 4), used, freeform)) continue;
            const std::int64_t here = o + static_cast<std::int64_t>(i);
            // A block names its own offset; one that names another has been
            // moved as a whole with the rest of its chain (the program
            // copies what it keeps when it compacts the file), and its
            // links are off by as much.
            const std::uint32_t own = word(p + i), next = word(p + i + 12);
            if ((own & 3) != 0 || own < fileheadersize) continue;
            const std::int64_t shift = std::int64_t(own) - here;
            const std::int64_t textend = here + blockhead + (freeform ? blockdata : used);
            if (textend > gapend) continue;
            const std::int64_t nextat = std::int64_t(next) - shift;
            if (next != 0 &&
                ((next & 3) != 0 || nextat < fileheadersize || nextat + std::int64_t(blockhead) > size_))
                continue;
            candidates_.set(static_cast<std::uint64_t>(here) / 4);
            if (next != 0) pointedto_.set(static_cast<std::uint64_t>(nextat) / 4);
        }
        o += static_cast<std::int64_t>(i);
    }
}

void DbxSource::scanfree() {
    const std::uint64_t words = claimed_.size();
    candidates_ = SparseBits(words);
    pointedto_ = SparseBits(words);
    // Every stretch of the file that no tree entry accounted for.
    std::uint64_t w = static_cast<std::uint64_t>(std::min(size_, fileheadersize) + 3) / 4;
    while (w < words && phase_ != Phase::done) {
        w = claimed_.nextclear(w);
        if (w >= words) break;
        const std::uint64_t end = claimed_.nextset(w);
        const std::int64_t gapstart = std::int64_t(w) * 4;
        const std::int64_t gapend = std::min(size_, std::int64_t(end) * 4);
        if (gapstart >= gapend) break;
        scangap(gapstart, gapend);
        progress_ += gapend - gapstart;
        setconsumed(progress_);
        w = end;
    }
}

DbxSource::Chain DbxSource::followcandidates(std::uint32_t first) {
    message_.begin();
    std::uint32_t at = first;
    Chain result = Chain::complete;
    bool lastfree = false;
    std::int64_t shift = 0;
    for (bool head = true;; head = false) {
        // The heads come in the order of the file, the links go anywhere:
        // each has a window of its own, so that neither pushes the other's
        // out. (The tree is read, its window free.)
        Window& window = head ? blocks_ : meta_;
        // The file was searched before; what stands there now is read again.
        const char* p = window.view(at, blockhead);
        if (p == nullptr) {
            result = window.status() == Window::Status::failed ? Chain::failed : Chain::broken;
            break;
        }
        const std::uint32_t own = word(p), used = word(p + 8), next = word(p + 12);
        if (head) shift = std::int64_t(own) - at;
        bool freeform = false;
        if (std::int64_t(own) != at + shift || !isblock(word(p + 4), used, freeform)) {
            result = Chain::broken;
            break;
        }
        const std::uint32_t length = freeform ? blockdata : used;
        // A block overlapping one read already (by the tree, by another
        // recovered message, or earlier in this chain) is not this chain's.
        if (!claim(at, std::int64_t(blockhead) + length)) {
            result = Chain::broken;
            break;
        }
        if (head) chainfree_ = freeform;
        p = window.view(std::int64_t(at) + blockhead, length);
        if (p == nullptr) {
            result = window.status() == Window::Status::failed ? Chain::failed : Chain::broken;
            break;
        }
        lastfree = freeform;
        if (freeform)  // the first word links back, its text is lost
            message_.add(std::string_view(p + 4, length - 4), options_);
        else
            message_.add(std::string_view(p, length), options_);
        if (next == 0) break;
        const std::int64_t nextat = std::int64_t(next) - shift;
        if ((next & 3) != 0 || nextat < 0 || nextat >= size_ ||
            !candidates_.test(static_cast<std::uint64_t>(nextat) / 4) ||
            claimed_.test(static_cast<std::uint64_t>(nextat) / 4)) {
            result = Chain::broken;
            break;
        }
        at = static_cast<std::uint32_t>(nextat);
    }
    moved_ = shift != 0;
    // The last block of a deleted message keeps its unused tail of zeros.
    if (lastfree && message_.collecting)
        while (!message_.text.empty() && message_.text.back() == '\0') message_.text.pop_back();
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
                        ++lost_;
                        continue;
                    }
                    const Chain chain = readchain(first);
                    if (chain == Chain::failed) return failure();
                    if (message_.text.empty()) {
                        // Nothing of it could be read here; the rest of its
                        // chain may still be found in the free space.
                        if (chain == Chain::broken) ++lost_;
                        continue;
                    }
                    delivered_.push_back(sameness(message_));
                    return message(false, chain == Chain::broken || message_.cut);
                }
                if (meta_.status() == Window::Status::failed) return failure();
                continue;
            }
            case Phase::scan:
                std::sort(delivered_.begin(), delivered_.end());
                scanfree();
                if (phase_ == Phase::done) return failure();
                phase_ = Phase::recover;
                continue;
            case Phase::recover:
            case Phase::cycles: {
                const bool cycles = phase_ == Phase::cycles;
                for (;;) {
                    const std::uint64_t w = candidates_.nextset(nextcandidate_);
                    if (w >= candidates_.size()) break;
                    nextcandidate_ = w + 1;
                    if (claimed_.test(w) || (!cycles && pointedto_.test(w))) continue;
                    const Chain chain = followcandidates(static_cast<std::uint32_t>(w * 4));
                    if (chain == Chain::failed) return failure();
                    if (message_.text.empty()) continue;
                    // A moved chain is taken only when it reads as a message
                    // (its header first): the marks of a block are easily
                    // met by chance in what else the free space holds.
                    const bool header =
                        detectbytes(std::string_view(message_.text).substr(0, 1000)) == ContainerKind::eml;
                    if (moved_ && !header) continue;
                    // A copy of a message delivered already (the program
                    // left the old place of a message it moved) is not
                    // delivered again. Only a text that begins as a message
                    // can be such a copy; the rest is remembered by nobody,
                    // so that a file of crafted blocks costs no memory for
                    // each of them.
                    if (header) {
                        const std::uint64_t same = sameness(message_);
                        if (std::binary_search(delivered_.begin(), delivered_.end(), same) ||
                            !recovered_.insert(same).second)
                            continue;
                    }
                    // A chain no head leads into has lost its start. A whole
                    // chain of a message that was not deleted is one the
                    // tree should have named: while entries were lost, it
                    // is taken for one of theirs.
                    bool damaged = cycles || chain == Chain::broken || message_.cut;
                    if (!damaged && !chainfree_ && lost_ > 0) {
                        --lost_;
                        damaged = true;
                    }
                    return message(true, damaged);
                }
                nextcandidate_ = 0;
                phase_ = cycles ? Phase::done : Phase::cycles;
                if (phase_ == Phase::done) {
                    // The bytes of the last message looked at in place
                    // were good only if the file was still whole after.
                    if (!file_->looking(size_, 0)) return failure();
                    candidates_ = SparseBits();
                    pointedto_ = SparseBits();
                    delivered_ = {};
                    recovered_ = {};
                }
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
