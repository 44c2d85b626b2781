#include "common/desktop.hpp"
#include "support/scripteddesktop.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pellacot {
namespace {

TEST(Desktop, FixedFormsAndCaptions) {
    ScriptedDesktop desk;
    desk.showplain("p");
    desk.showerror("e");
    desk.showinfo("i");
    ASSERT_EQ(desk.boxes.size(), 3u);
    EXPECT_EQ(desk.boxes[0].kind, BoxKind::plain);
    EXPECT_EQ(desk.boxes[1].kind, BoxKind::error);
    EXPECT_EQ(desk.boxes[2].kind, BoxKind::information);
    for (const auto& box : desk.boxes) EXPECT_EQ(box.buttons, Buttons::ok);
    EXPECT_EQ(boxcaption(BoxKind::warning), "Warning");
    EXPECT_EQ(boxcaption(BoxKind::error), "Error");
    EXPECT_EQ(boxcaption(BoxKind::information), "Information");
    EXPECT_EQ(boxcaption(BoxKind::confirmation), "Confirm");
    EXPECT_EQ(boxcaption(BoxKind::plain), programtitle);
}

// Each pattern list with the names it takes and the names it leaves.
TEST(Desktop, FilePatterns) {
    const struct {
        const char* patterns;
        std::vector<const char*> taken, left;
    } cases[] = {
        {"*.dbx", {"Inbox.dbx", "INBOX.DBX"}, {"Inbox.dbx.bak"}},
        {"*.dbx *.pst *.msg", {"archive.pst"}, {}},
        {"*", {"Inbox"}, {}},
        {"*.*", {}, {"Inbox"}},
        {"*.dbx *.", {"Inbox"}, {"notes.txt"}},
        {"*.", {".profile"}, {}},
        {"*.emlx", {"1.partial.emlx"}, {}},
        {"?.eml", {"a.eml"}, {"ab.eml"}},
        {"", {}, {"a.eml"}},
        {"  *.eml  ", {"a.eml"}, {}},
    };
    for (const auto& c : cases) {
        for (const char* name : c.taken)
            EXPECT_TRUE(matchesfilepatterns(name, c.patterns)) << name << " / " << c.patterns;
        for (const char* name : c.left)
            EXPECT_FALSE(matchesfilepatterns(name, c.patterns)) << name << " / " << c.patterns;
    }
}

}  // namespace
}  // namespace pellacot
