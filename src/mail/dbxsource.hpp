#pragma once
// The messages of a .dbx mail folder, read by its structure.
//
// The file header names the root of a B-tree whose values point at message
// info objects; each names the first block of its message's chain of
// 0x210-byte blocks (own offset, 0x200, bytes used, next block, 0x200 bytes
// of text). Messages come in folder order (in-order through the tree), each
// reassembled from its whole chain. Afterwards the file's free space is
// searched for chains no tree entry reaches: deleted messages, and messages
// whose index entry was lost. Damage (pointers past the end, loops, wrong own
// offsets, used lengths over 0x200) never stops the reading: what can be read
// is read, and damaged() counts the messages that suffered.

#include "mail/bytefile.hpp"
#include "mail/source.hpp"

#include <array>
#include <cstdint>
#include <map>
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
    struct Candidate {
        std::uint32_t offset;
        std::uint32_t next;
        std::uint16_t length;  // bytes of text in the block
        bool freeform;         // a block of a deleted message
    };
    enum class Chain { complete, broken, failed };
    enum class Phase { start, tree, scan, recover, cycles, done };

    void start();
    void enter(std::uint32_t node, std::uint32_t claimed);
    void countlost(std::uint32_t claimed);
    bool readinfo(std::uint32_t offset, std::uint32_t& firstblock);
    Chain readchain(std::uint32_t first);
    void scanfree();
    Chain followcandidates(std::size_t first);
    bool claim(std::int64_t offset, std::int64_t length);
    bool collect(const char* data, std::size_t n);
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
    std::unordered_set<std::uint32_t> seennodes_;

    // Byte ranges already read as part of the tree's messages, their info
    // objects and the tree nodes: never read twice, and not searched for
    // lost chains.
    std::map<std::int64_t, std::int64_t> used_;
    std::map<std::int64_t, std::int64_t>::iterator lastused_;

    std::vector<Candidate> candidates_;
    std::vector<bool> pointedto_;
    std::vector<bool> visited_;
    std::size_t nextcandidate_ = 0;

    std::string text_;
    bool collecting_ = true;
    bool cut_ = false;  // the header was over maxheaderbytes
    std::size_t resume_ = 0;
    std::int64_t progress_ = 0;
};

}  // namespace pellacot::mail
