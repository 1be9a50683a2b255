#pragma once

// A window's frame as the X server knows it, read over a connection of its own: what the
// window manager made of the window, in the server's pixels.

#include <QMargins>
#include <QRect>

struct ServerFrame
{
    // The window manager's frame around the window, on the root window; null while the
    // window is not framed.
    QRect frame;
    // The window itself, on the root window.
    QRect window;
    // _NET_FRAME_EXTENTS, which the window manager sets once it framed the window.
    QMargins extents;
    bool hasExtents = false;
};

ServerFrame ServerFrameOf(unsigned long window);
