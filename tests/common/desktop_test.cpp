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
    EXPECT_EQ(boxcaption(BoxKind::plain), programtitle);
}

}  // namespace
}  // namespace pellacot
