#pragma once

// The combo box as a drop-down list, with a number attached to each item.

#include <cstdint>

#include "Wnd.h"

class CComboBox : public CWnd
{
public:
    void ResetContent();
    // With CBS_SORT the item goes to its sorted place (the user's collation, without regard
    // to case); returns its position.
    int AddString(const char* text);
    int GetCount() const;
    CString GetLBText(int index) const;
    int SetItemData(int index, std::intptr_t data);
    // CB_ERR for a position without an item, -1 included.
    std::intptr_t GetItemData(int index) const;
    int GetCurSel() const;
    // -1 clears the selection.
    int SetCurSel(int index);
    // The first item from start + 1 to the end, then from item 0, whose text begins with text
    // without regard to case; CB_ERR when none does.
    int FindString(int start, const char* text) const;
};
