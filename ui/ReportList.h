#pragma once

// What the windows' report lists share: their set-up, their filling from the shared
// recordset, and the row that a command acts on.

#include <span>

#include "ListCtrl.h"

struct ReportColumn
{
    const char* heading;
    int width;
};

// Report view without label editing, the selection shown always, grid lines, full-row
// selection and draggable headings; the columns' headings first, then their widths.
void SetUpReportList(CListCtrl& list, std::span<const ReportColumn> columns);

// Empties the list, then adds each row of the shared recordset's result in turn, cell by cell
// from column 0, and leaves the recordset at its end. A failure while rows are read leaves
// the rows filled so far.
void FillListFromSharedRecordset(CListCtrl& list, long columns);

// The row ID, by the row ID rule, in cell 0 of the row at the selection mark.
double RowIdAtSelectionMark(const CListCtrl& list);
