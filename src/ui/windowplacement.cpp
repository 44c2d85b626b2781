#include "ui/windowplacement.hpp"

#include <algorithm>

namespace pellacot {

Placement fitonscreen(const QRect& designed, const QSize& minimum, const QRect& available,
                      const QMargins& frame, const QSize& contentminimum) {
    const int framewidth = frame.left() + frame.right();
    const int frameheight = frame.top() + frame.bottom();
    const QSize room(std::max(1, available.width() - framewidth),
                     std::max(1, available.height() - frameheight));
    Placement placement;
    placement.minimum = minimum.boundedTo(room).expandedTo(contentminimum);
    const QSize size = designed.size().boundedTo(room).expandedTo(placement.minimum);
    // The frame's top left, so that the frame's far edges stay on the screen too.
    const int maxx = available.x() + available.width() - (size.width() + framewidth);
    const int maxy = available.y() + available.height() - (size.height() + frameheight);
    const int x = std::clamp(designed.x(), available.x(), std::max(available.x(), maxx));
    const int y = std::clamp(designed.y(), available.y(), std::max(available.y(), maxy));
    placement.geometry = QRect(QPoint(x, y), size);
    return placement;
}

}  // namespace pellacot
