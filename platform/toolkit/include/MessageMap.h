/*
 * Typed member functions become uniform table entries: each builder wraps its member pointer in a
 * lambda that casts the CCmdTarget back to T and adapts arguments and result to one signature.
 * Dispatch looks an event up by message, code and id in the table from GetMessageMap and calls the
 * matching handler on itself.
 */
#pragma once

// Message maps: which handler of a window runs for which event.

#include <functional>
#include <vector>

#include "WinStyles.h"

class CCmdTarget;
struct HICON__;

struct NMHDR
{
    UINT idFrom;
    UINT code;
};

struct MessageMapEntry
{
    UINT message;
    UINT code;
    int id;
    std::function<LRESULT(CCmdTarget&, WPARAM, LPARAM)> handler;
};

using MessageMap = std::vector<MessageMapEntry>;

namespace MessageEntry {

// The static_cast in these builders is unchecked, so an entry made for T belongs only in the map
// of a T or of a class derived from it.
template <class T> MessageMapEntry Clicked(int id, void (T::*handler)())
{
    return {WM_COMMAND, BN_CLICKED, id, [handler](CCmdTarget& window, WPARAM, LPARAM) -> LRESULT {
                (static_cast<T&>(window).*handler)();
                return 0;
            }};
}

template <class T> MessageMapEntry Command(int id, void (T::*handler)())
{
    return Clicked(id, handler);
}

template <class T> MessageMapEntry Notify(UINT code, int id, void (T::*handler)(NMHDR*, LRESULT*))
{
    return {WM_NOTIFY, code, id, [handler](CCmdTarget& window, WPARAM, LPARAM lParam) -> LRESULT {
                // A handler that leaves the result alone answers 0.
                LRESULT result = 0;
                (static_cast<T&>(window).*handler)(reinterpret_cast<NMHDR*>(lParam), &result);
                return result;
            }};
}

template <class T> MessageMapEntry Paint(void (T::*handler)())
{
    // Painting has no notification code or control, so both keys are 0 and Dispatch must be given
    // 0 for each to match.
    return {WM_PAINT, 0, 0, [handler](CCmdTarget& window, WPARAM, LPARAM) -> LRESULT {
                (static_cast<T&>(window).*handler)();
                return 0;
            }};
}

template <class T> MessageMapEntry QueryDragIcon(HICON__* (T::*handler)())
{
    return {WM_QUERYDRAGICON, 0, 0, [handler](CCmdTarget& window, WPARAM, LPARAM) -> LRESULT {
                return reinterpret_cast<LRESULT>((static_cast<T&>(window).*handler)());
            }};
}

} // namespace MessageEntry

// What receives commands and messages through a message map.
class CCmdTarget
{
public:
    virtual ~CCmdTarget();
    // Runs the handler of the message map for the event; false when the map has none.
    bool Dispatch(UINT message, UINT code, int id, WPARAM wParam = 0, LPARAM lParam = 0,
                  LRESULT* result = nullptr);

protected:
    virtual const MessageMap& GetMessageMap() const;
};
