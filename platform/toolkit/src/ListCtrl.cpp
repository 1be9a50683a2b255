#include "ListCtrl.h"

#include <stdexcept>

#include <QHeaderView>

#include "ListView.h"
#include "WndImpl.h"

ListView& CListCtrl::view() const
{
    auto* list = qobject_cast<ListView*>(impl().widget.data());
    if (!list)
        throw std::logic_error("the control is not attached to a window");
    return *list;
}

int CListCtrl::InsertColumn(int column, const char* heading, int, int width)
{
    const int inserted = view().listModel().insertColumn(column, QString::fromUtf8(heading));
    if (width >= 0)
        SetColumnWidth(inserted, width);
    return inserted;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= view().listModel().columnCount())
        return FALSE;
    view().horizontalHeader()->resizeSection(column, width);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    return view().horizontalHeader()->sectionSize(column);
}

int CListCtrl::InsertItem(int item, const char* text)
{
    return view().listModel().insertItem(item, text ? text : "");
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text)
{
    return view().listModel().setItemText(item, subItem, text ? text : "") ? TRUE : FALSE;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const CString& text)
{
    return view().listModel().setItemText(item, subItem, text.view(), text.SharedBlock()) ? TRUE
                                                                                          : FALSE;
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    return CString(view().listModel().itemText(item, subItem));
}

int CListCtrl::GetItemCount() const
{
    return view().listModel().itemCount();
}

BOOL CListCtrl::DeleteAllItems()
{
    view().listModel().deleteAllItems();
    view().resetSelectionMark();
    return TRUE;
}

int CListCtrl::GetSelectionMark() const
{
    return view().selectionMark();
}

DWORD CListCtrl::SetExtendedStyle(DWORD extendedStyle)
{
    const DWORD previous = GetExtendedStyle();
    view().applyStyles(GetStyle(), extendedStyle);
    return previous;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return static_cast<DWORD>(view().extendedStyle());
}

void CListCtrl::OnStyleChanged()
{
    view().applyStyles(GetStyle(), view().extendedStyle());
}
