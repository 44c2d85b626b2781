// What the readers hold on the heap, counted by the test executable's own
// operator new: for hostile input it stays a small, fixed amount.

#include "mail/dbxsource.hpp"
#include "mail/source.hpp"
#include "support/dbxwriter.hpp"
#include "support/feeder.hpp"
#include "support/heapcount.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pellacot::mail {
namespace {

using testing::heaplive;
using testing::heappeak;
using testing::resetheappeak;

// Overlapping block headers all through the free space of an 8 MiB file: a
// reader that followed them would make one message of 256 MiB, and one that
// kept a record per header would keep most of the file's size. The reader
// keeps a few bits per word of the file, and the text stays within it.
TEST(ReaderMemory, ACraftedDbxCostsASmallFractionOfItsSize) {
    for (const bool deleted : {false, true}) {
        const std::string bytes = testing::overlappingblocks(8 << 20, 16, deleted);
        for (const bool headersonly : {true, false}) {
            SCOPED_TRACE(std::string(deleted ? "deleted" : "message") + " blocks, " +
                         (headersonly ? "headers" : "bodies"));
            SourceOptions options;
            options.headersonly = headersonly;
            const std::size_t before = heaplive();
            resetheappeak();
            std::size_t text = 0, messages = 0;
            {
                DbxSource source(std::make_unique<MemoryBytes>(bytes), options, "crafted.dbx");
                for (Pulled p = source.next(); p.kind != Pulled::Kind::end; p = source.next()) {
                    text += p.text.size();
                    ++messages;
                }
            }
            EXPECT_LT(heappeak() - before, bytes.size() / 8);
            EXPECT_LE(text, bytes.size());
            EXPECT_GT(messages, 0u);
        }
    }
}

// A stream whose message never ends, or ends far beyond the limit: the
// source holds the limit and its buffer, never the message; in an mbox the
// next message still comes whole.
TEST(ReaderMemory, AStreamHoldsABoundedPartOfAMessageWithoutEnd) {
    constexpr std::size_t limit = 1 << 20;
    const struct {
        const char* name;
        std::string head, repeat, tail;
        bool headersonly;
    } cases[] = {
        {"EndlessHeader", "From: a@example.com\n", "To: person@example.org\n", "", true},
        {"EndlessHeaderWithBodies", "From: a@example.com\n", "To: person@example.org\n", "", false},
        {"EndlessBody", "From: a@example.com\n\n", "write to x@example.org\n", "", false},
        {"MboxBodyThenAnother", "From a Mon\nFrom: a@example.com\n\n", "write to x@example.org\n",
         "\nFrom b Mon\nTo: b@example.com\n\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FeederScript script;
        script.head = c.head;
        script.repeat = c.repeat;
        script.times = (48 << 20) / c.repeat.size();  // 48 MiB
        script.tail = c.tail;
        testing::Feeder feeder(script);
        SourceOptions options;
        options.headersonly = c.headersonly;
        options.messagebytes = limit;
        const std::size_t before = heaplive();
        resetheappeak();
        std::vector<std::string> texts;
        std::vector<bool> damaged;
        {
            const OpenedSource opened = openstream(feeder.fd(), options, "standard input");
            ASSERT_TRUE(opened.ok()) << opened.error;
            for (Pulled p = opened.source->next(); p.kind == Pulled::Kind::message;
                 p = opened.source->next()) {
                texts.emplace_back(p.text.substr(0, 64));
                damaged.push_back(p.damaged);
                ASSERT_LE(p.text.size(), limit);
            }
        }
        EXPECT_LT(heappeak() - before, 4 * limit);
        ASSERT_EQ(texts.size(), c.tail.empty() ? 1u : 2u);
        EXPECT_TRUE(damaged[0]);
        if (!c.tail.empty()) {
            EXPECT_EQ(texts[1], "To: b@example.com\n");
            EXPECT_FALSE(damaged[1]);
        }
    }
}

}  // namespace
}  // namespace pellacot::mail
