#pragma once
// The messages of a .dbx mail folder, read by its structure.
//
// The file header names the root of a B-tree whose values point at message
// info objects; each names the first block of its message's chain of
// 0x210-byte blocks (own offset, 0x200, bytes used, next block, 0x200 bytes
// of text). Messages come in folder order (in-order through the tree), each
// reassembled from its whole chain. Afterwards the file's free space is
// searched for chains no tree entry reaches: deleted messages, and messages
// whose index entry was lost, and chains the mail program moved as a whole
// (each block names the offset it was written at, so all of its links are
// off by one distance) when they read as a message. A copy of a message
// delivered before is not delivered again. Damage (pointers past the end,
// loops, wrong own offsets, used lengths over 0x200, blocks that overlap)
// never stops the reading: what can be read is read, and damaged() counts
// the messages delivered that suffered, each once. Every message comes with
// the folder name the file info gives (the name the folder was made with).
//
// Every byte of the file goes into one message at most: the tree's objects
// and every block read are marked in a bitmap of the file's words, and a
// block that overlaps one marked already ends its chain there. So however a
// file is crafted, the text delivered never exceeds the file, and what the
// reader keeps besides a message is at most three bits per word of the file,
// and little more than a bit per word read for a file that is not crafted.

#include "mail/bytefile.hpp"
#include "mail/source.hpp"
#include "mail/sparsebits.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace pellacot::mail {

class DbxSource : public MessageSource {
public:
    DbxSource(std::unique_ptr<ByteFile> file, const SourceOptions& options, std::string name);
    Pulled next() override;

private:
    struct Entry {
        std::uint32_t value = 0;
        std::uint32_t child = 0;
        std::uint32_t under = 0;
    };
    struct Frame {
        std::uint32_t child0 = 0;
        std::uint32_t under0 = 0;
        int count = 0;
        int state = 0;  // 0: child0 next; 2i+1: entry i's message next; 2i+2: entry i's child next
        std::array<Entry, 0x33> entries{};
    };
    enum class Chain { complete, broken, failed };
    enum class Phase { start, tree, scan, recover, cycles, done };

    void start();
    void enter(std::uint32_t node, std::uint32_t claimed);
    void countlost(std::uint32_t claimed);
    bool readinfo(std::uint32_t offset, std::uint32_t& firstblock);
    Chain readchain(std::uint32_t first);
    void scanfree();
    void scangap(std::int64_t start, std::int64_t end);
    Chain followcandidates(std::uint32_t first);
    bool claim(std::int64_t offset, std::int64_t length);
    Pulled message(bool recovered, bool damaged);
    Pulled failure();

    std::unique_ptr<ByteFile> file_;
    SourceOptions options_;
    std::string name_;
    std::int64_t size_;
    Window blocks_;
    Window meta_;
    Phase phase_ = Phase::start;
    std::string failure_;

    std::vector<Frame> stack_;

    // The words of the file already read: tree nodes, info objects and the
    // blocks of every message delivered. Never read twice, and not searched
    // for lost chains. A range claims the words wholly inside it.
    SparseBits claimed_;
    // After the tree: the words where the free space holds a block header,
    // and those a block header there links to.
    SparseBits candidates_;
    SparseBits pointedto_;
    std::uint64_t nextcandidate_ = 0;
    // Tree entries whose message could not be read from the tree; such a
    // message may still come back whole from its chain, and then counts as
    // damaged, as far as these go.
    std::int64_t lost_ = 0;

    MessageText message_;
    std::string folder_;
    bool chainfree_ = false;  // the chain being read holds a deleted message
    bool moved_ = false;      // the chain being read was moved from where its blocks say
    // What the messages delivered begin with (a hash of it): those of the
    // tree, sorted once the tree is read, and those recovered since.
    std::vector<std::uint64_t> delivered_;
    std::unordered_set<std::uint64_t> recovered_;
    std::int64_t progress_ = 0;
};

}  // namespace pellacot::mail
