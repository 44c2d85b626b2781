/*
 * Checks the desktop layer's fixed message forms and its file-pattern matching. A ScriptedDesktop
 * records each box instead of showing it. The first test ties showplain, showerror and showinfo to
 * their box kinds and to the captions that boxcaption gives. The second runs a table of name and
 * pattern pairs through matchesfilepatterns.
 */
#include "common/desktop.hpp"
#include "support/scripteddesktop.hpp"

#include <gtest/gtest.h>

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
    // The plain kind takes the program's title rather than a fixed word such as the other kinds
    // have.
    EXPECT_EQ(boxcaption(BoxKind::plain), programtitle);
}

TEST(Desktop, FilePatterns) {
    const struct {
        const char* name;
        const char* patterns;
        bool matches;
    } cases[] = {
        {"Inbox.dbx", "*.dbx", true},
        {"INBOX.DBX", "*.dbx", true},
        {"Inbox.dbx.bak", "*.dbx", false},
        {"archive.pst", "*.dbx *.pst *.msg", true},
        {"Inbox", "*", true},
        {"Inbox", "*.*", false},
        {"Inbox", "*.dbx *.", true},
        {".profile", "*.", true},
        {"notes.txt", "*.dbx *.", false},
        {"1.partial.emlx", "*.emlx", true},
        {"a.eml", "?.eml", true},
        {"ab.eml", "?.eml", false},
        {"a.eml", "", false},
        {"a.eml", "  *.eml  ", true},
    };
    // The table sets the rules: patterns are separated by spaces, and spaces at the ends are
    // ignored. Matching ignores case. "*." matches "Inbox" and ".profile" but not "notes.txt".
    // "*.*" does not match a name without a dot. An empty pattern list matches nothing.
    for (const auto& c : cases)
        EXPECT_EQ(matchesfilepatterns(c.name, c.patterns), c.matches) << c.name << " / " << c.patterns;
}

}  // namespace
}  // namespace pellacot
