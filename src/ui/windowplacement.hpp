#pragma once
// Where the main window opens: its designed place and size, moved and, if
// need be, shrunk so that the whole window with its frame lies on the
// available part of the screen. A scaled desktop (1.5 or 2 times) can be
// smaller than the design; then the designed minimum size gives way as well,
// but never below the size the window's controls need to stay whole.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace pellacot {

struct Placement {
    QRect geometry;  // top left of the frame, size of the window inside it
    QSize minimum;
};

// frame: the window manager's frame around the window (empty before the
// window is framed); contentminimum: the least size of the window's inside.
Placement fitonscreen(const QRect& designed, const QSize& minimum, const QRect& available,
                      const QMargins& frame, const QSize& contentminimum = QSize(0, 0));

}  // namespace pellacot
