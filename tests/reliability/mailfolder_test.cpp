// Folder mailboxes whose parts fail for real: folders this user may not read,
// and a bind mount that puts a folder inside itself.

#include "engine/job.hpp"
#include "reliability.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

namespace pellacot::testing {
namespace {

using Strings = std::vector<std::string>;

class FolderEvents : public HarvestEvents {
public:
    void found(std::string_view address, std::string_view) override { found_.emplace_back(address); }
    void warning(std::string_view text) override { warnings_.emplace_back(text); }
    void failed(const HarvestError& error) override { failures_.push_back(error.message); }
    Strings found_;
    Strings warnings_;
    Strings failures_;
};

// A Maildir with a Maildir++ subfolder and a folder of message files with a
// subfolder; one message each, sent by the name given.
void makemailfolders(const TempFolder& dir) {
    for (const char* sub : {"md/cur", "md/new", "md/tmp", "md/.Sent/cur", "emls/sub"})
        std::filesystem::create_directories(dir / sub);
    const std::vector<std::pair<std::string, std::string>> messages = {
        {"md/cur/1.eml", "one"},        {"md/cur/2.eml", "two"}, {"md/new/3.eml", "three"},
        {"md/.Sent/cur/4.eml", "four"}, {"emls/a.eml", "ay"},    {"emls/sub/b.eml", "bee"}};
    for (const auto& [path, who] : messages) dir.write(path, "From: <" + who + "@example.org>\n\nhi\n");
}

HarvestRequest contactsrequest(const TempFolder& dir, const std::string& mailbox) {
    HarvestRequest request;
    request.mode = HarvestMode::contacts;
    request.mailboxes = {dir / mailbox};
    request.outputpath = dir / "out.txt";
    request.filter.longeron = false;
    return request;
}

Strings addresses(const Strings& names) {
    Strings out;
    for (const std::string& name : names) out.push_back(name + "@example.org");
    return out;
}

// A folder of a folder mailbox that this user may not read is told in its
// place, like a message file that cannot be read, and the rest is read.
TEST(MailFolderFailure, AFolderThatCannotBeReadIsAWarningAndTheRestIsRead) {
    struct Case {
        const char* name;
        const char* mailbox;
        const char* locked;
        Strings found;
    };
    const Case cases[] = {
        {"new/ of a Maildir", "md", "md/new", {"one", "two", "four"}},
        {"cur/ of a Maildir", "md", "md/cur", {"three", "four"}},
        {"a Maildir++ subfolder", "md", "md/.Sent", {"one", "two", "three"}},
        {"a subfolder of a folder of message files", "emls", "emls/sub", {"ay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder dir;
        makemailfolders(dir);
        opentoall(dir.path());
        ASSERT_EQ(::chmod((dir / c.locked).c_str(), 0), 0);
        PELLACOT_EXPECT_CHILD([&] {
            dropprivileges();
            FolderEvents events;
            const HarvestResult result = runharvest(contactsrequest(dir, c.mailbox), events);
            EXPECT_EQ(result.outcome, HarvestOutcome::complete) << ::testing::PrintToString(events.failures_);
            EXPECT_EQ(events.found_, addresses(c.found));
            EXPECT_EQ(events.warnings_, Strings{"cannot open " + dir / c.locked + ": Permission denied"});
        });
    }
}

// A bind mount can put a folder inside itself without any link: the walk
// still enters each folder once, and reads each message once.
TEST(MailFolderFailure, AFolderMountedInsideItselfIsReadOnce) {
    struct Case {
        const char* name;
        const char* mailbox;
        const char* mountpoint;
        Strings found;
    };
    const Case cases[] = {
        {"a folder of message files", "emls", "emls/sub/again", {"ay", "bee"}},
        {"a Maildir", "md", "md/.Again", {"one", "two", "three", "four"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder dir;
        makemailfolders(dir);
        std::filesystem::create_directories(dir / c.mountpoint);
        PELLACOT_EXPECT_CHILD([&] {
            privatemounts();
            if (::mount((dir / c.mailbox).c_str(), (dir / c.mountpoint).c_str(), nullptr, MS_BIND, nullptr) !=
                0)
                skipchild(std::string("mount --bind: ") + std::strerror(errno));
            FolderEvents events;
            HarvestRequest request = contactsrequest(dir, c.mailbox);
            request.filter.doubleson = false;  // each message read twice would show twice
            const HarvestResult result = runharvest(request, events);
            EXPECT_EQ(result.outcome, HarvestOutcome::complete) << ::testing::PrintToString(events.failures_);
            EXPECT_EQ(events.found_, addresses(c.found));
            EXPECT_EQ(result.messages, static_cast<std::int64_t>(c.found.size()));
            EXPECT_TRUE(events.warnings_.empty()) << events.warnings_.front();
        });
    }
}

}  // namespace
}  // namespace pellacot::testing
