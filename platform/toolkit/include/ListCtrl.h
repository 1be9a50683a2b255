#pragma once

// The list view control in report view.

#include "Wnd.h"

class ListView;

class CListCtrl : public CWnd
{
public:
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    int InsertItem(int item, const char* text);
    BOOL SetItemText(int item, int subItem, const char* text);
    BOOL SetItemText(int item, int subItem, const CString& text);
    // By logical column: reordering the headers on screen changes nothing here.
    CString GetItemText(int item, int subItem) const;
    int GetItemCount() const;
    BOOL DeleteAllItems();
    int GetSelectionMark() const;
    DWORD SetExtendedStyle(DWORD extendedStyle);
    DWORD GetExtendedStyle() const;

protected:
    void OnStyleChanged() override;

private:
    ListView& view() const;
};
