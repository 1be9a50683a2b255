/*
 * Handlers are found by a linear search of the virtual message map. The first entry whose three
 * keys all match wins, so a later duplicate never runs.
 */
#include "MessageMap.h"

CCmdTarget::~CCmdTarget() = default;

const MessageMap& CCmdTarget::GetMessageMap() const
{
    // Static, because the caller receives a reference that outlives the call.
    static const MessageMap empty;
    return empty;
}

bool CCmdTarget::Dispatch(UINT message, UINT code, int id, WPARAM wParam, LPARAM lParam,
                          LRESULT* result)
{
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.message == message && entry.code == code && entry.id == id) {
            const LRESULT value = entry.handler(*this, wParam, lParam);
            if (result)
                *result = value;
            return true;
        }
    }
    return false;
}
