#pragma once
// Where the main window opens: its designed place and size, moved and, if
// need be, shrunk so that the whole window with its frame lies on the
// available part of the screen. A scaled desktop (1.5 or 2 times) can be
// smaller than the design; then the minimum size gives way as well.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace pellacot {

struct Placement {
    QRect geometry;  // top left of the frame, size of the window inside it
    QSize minimum;
};

Placement fitonscreen(const QRect& designed, const QSize& minimum, const QRect& available,
                      const QMargins& frame);

}  // namespace pellacot
