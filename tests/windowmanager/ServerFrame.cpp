#include "ServerFrame.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// The connection for every query of the test, opened at the first.
xcb_connection_t* connection()
{
    static xcb_connection_t* const opened = xcb_connect(nullptr, nullptr);
    return opened;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// The window's rectangle on the root window, its border included.
QRect onRoot(xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr);
    if (!geometry)
        return {};
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, rootWindow(), 0, 0), nullptr);
    const int border = geometry->border_width;
    QRect rect;
    if (origin)
        rect = QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                     geometry->height + 2 * border);
    std::free(origin);
    std::free(geometry);
    return rect;
}

// The child of the root window that holds the window: the window manager's frame, or the
// window itself while none frames it.
xcb_window_t topLevelOf(xcb_window_t window)
{
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr);
        if (!tree)
            return window;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
}

bool frameExtents(xcb_window_t window, QMargins& extents)
{
    const char* name = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 1, std::strlen(name), name), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::free(atom);
    const bool found = property && property->format == 32 && property->value_len == 4;
    if (found) {
        const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(property));
        extents = QMargins(value[0], value[2], value[1], value[3]);
    }
    std::free(property);
    return found;
}

} // namespace

ServerFrame ServerFrameOf(unsigned long window)
{
    ServerFrame shown;
    const auto id = static_cast<xcb_window_t>(window);
    shown.window = onRoot(id);
    const xcb_window_t top = topLevelOf(id);
    if (top != id)
        shown.frame = onRoot(top);
    shown.hasExtents = frameExtents(id, shown.extents);
    return shown;
}
