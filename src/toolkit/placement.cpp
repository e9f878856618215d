#include "toolkit/placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void PlaceBeside(QWidget& window, const QWidget& owner, int below)
{
    const QRect frame = owner.frameGeometry();
    const QSize size = window.size().expandedTo(window.sizeHint());
    QPoint place(frame.right() + 8, frame.top() + below);
    if (const QScreen* screen = owner.screen()) {
        const QRect room = screen->availableGeometry();
        if (place.x() + size.width() > room.right() + 1) {
            // No room on the right: the left, if it has room; else over the owner's edge, but
            // below its title bar, whose buttons stay in reach.
            const int left = frame.left() - 8 - size.width();
            if (left >= room.left())
                place.setX(left);
            else
                place.setY(std::max(place.y(), owner.geometry().top()));
        }
        place.setX(std::max(room.left(), std::min(place.x(), room.right() - size.width())));
        place.setY(std::max(room.top(), std::min(place.y(), room.bottom() - size.height())));
    }
    window.move(place);
}

void KeepOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen || !window.isVisible())
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // The frame's margins around the size the layout needs now.
    const QSize size = window.size().expandedTo(window.minimumSizeHint()) + (frame.size() - window.size());
    QPoint place = frame.topLeft();
    place.setX(std::max(room.left(), std::min(place.x(), room.right() + 1 - size.width())));
    place.setY(std::max(room.top(), std::min(place.y(), room.bottom() + 1 - size.height())));
    if (place != frame.topLeft())
        window.move(place);
}
