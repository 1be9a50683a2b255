#include "ReportList.h"

#include "RowId.h"
#include "SharedRecordset.h"

namespace {

constexpr DWORD kExtendedStyle = LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                                 LVS_EX_ONECLICKACTIVATE | LVS_EX_FLATSB;

} // namespace

void SetUpReportList(CListCtrl& list, std::span<const ReportColumn> columns)
{
    list.ModifyStyle(LVS_EDITLABELS, 0);
    list.ModifyStyle(0, LVS_REPORT);
    list.ModifyStyle(0, LVS_SHOWSELALWAYS);
    list.SetExtendedStyle(kExtendedStyle);
    for (std::size_t i = 0; i < columns.size(); ++i)
        list.InsertColumn(static_cast<int>(i), columns[i].heading, LVCFMT_LEFT);
    for (std::size_t i = 0; i < columns.size(); ++i)
        list.SetColumnWidth(static_cast<int>(i), columns[i].width);
}

void FillListFromSharedRecordset(CListCtrl& list, long columns)
{
    list.DeleteAllItems();
    for (int row = 0; !SharedRecordsetAtEnd(); ++row) {
        list.InsertItem(row, "");
        for (long column = 0; column < columns; ++column)
            list.SetItemText(row, static_cast<int>(column), FieldText(column));
        MoveToNextRow();
    }
}

double RowIdAtSelectionMark(const CListCtrl& list)
{
    return RowIdFromText(list.GetItemText(list.GetSelectionMark(), 0));
}
