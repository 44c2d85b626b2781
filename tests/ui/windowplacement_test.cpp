/*
 * Checks fitonscreen against a table of screens, frames and control sizes. For each case it
 * compares the returned geometry and minimum with the expected ones. It then checks two things
 * every result must keep: the window grown by its frame lies inside the available area, and the
 * geometry is no smaller than the minimum returned with it.
 */
#include "ui/windowplacement.hpp"

#include <gtest/gtest.h>

namespace pellacot {
namespace {

// The main window's design: at (239, 133), 749 x 522, never below 640 x 476.
TEST(WindowPlacement, TheWindowLiesWhollyOnTheAvailableScreen) {
    const QRect designed(239, 133, 749, 522);
    const QSize minimum(640, 476);
    struct Case {
        const char* name;
        QRect available;
        QMargins frame;
        QRect geometry;
        QSize minimum;
        QSize content = {0, 0};  // what the window's controls need at least
    } const cases[] = {
        {"fits as designed", {0, 0, 1024, 768}, {}, designed, minimum},
        {"1280x900 at 1.5: moved up and left", {0, 0, 853, 600}, {}, {104, 78, 749, 522}, minimum},
        {"with a frame", {0, 0, 853, 600}, {4, 24, 4, 4}, {96, 50, 749, 522}, minimum},
        {"1280x900 at 2: shrunk below the minimum", {0, 0, 640, 450}, {}, {0, 0, 640, 450}, {640, 450}},
        {"a frame on a small screen", {0, 0, 640, 450}, {2, 20, 2, 2}, {0, 0, 636, 428}, {636, 428}},
        {"a panel on the left and at the top", {48, 32, 976, 736}, {}, designed, minimum},
        {"a panel past the designed place", {300, 200, 1000, 700}, {}, {300, 200, 749, 522}, minimum},
        // Frames as a window manager draws them, known only after the window is shown.
        {"1280x900 at 1.5, framed", {0, 0, 853, 600}, {1, 13, 1, 3}, {102, 62, 749, 522}, minimum},
        {"1280x900 at 2, framed", {0, 0, 640, 450}, {1, 10, 1, 3}, {0, 0, 638, 437}, {638, 437}},
        {"1024x768 at 2, framed", {0, 0, 512, 384}, {1, 10, 1, 3}, {0, 0, 510, 371}, {510, 371}},
        {"controls that need more than the designed minimum",
         {0, 0, 1024, 768},
         {},
         designed,
         {700, 500},
         {700, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the unframed 853 x 600 case the window keeps its size and moves to 853 - 749 = 104
        // and 600 - 522 = 78, so its right and bottom edges sit on the screen's edges.
        const Placement p = fitonscreen(designed, minimum, c.available, c.frame, c.content);
        EXPECT_EQ(p.geometry, c.geometry);
        EXPECT_EQ(p.minimum, c.minimum);
        // The frame's side widths are added on the right and its top and bottom heights at the
        // bottom. In the framed 853 x 600 case, (96, 50, 749, 522) grows to 757 x 550 and reaches
        // exactly x 852 and y 599.
        const QRect outer =
            p.geometry.adjusted(0, 0, c.frame.left() + c.frame.right(), c.frame.top() + c.frame.bottom());
        EXPECT_TRUE(c.available.contains(outer)) << "outside the screen";
        EXPECT_GE(p.geometry.width(), p.minimum.width());
        EXPECT_GE(p.geometry.height(), p.minimum.height());
    }
}

}  // namespace
}  // namespace pellacot
