#pragma once

#include "OdbcCall.h"
#include "RowStore.h"

enum class FetchMode
{
    // Columns bound to buffers, a long text read again with SQLGetData.
    BoundColumns,
    // Every value read with SQLGetData.
    GetDataOnly
};

// Bound columns where the driver allows SQLGetData on them, in any order.
FetchMode FetchModeFor(SQLHDBC connection);

// Reads every row of the statement's result into rows; false when it has no result columns.
bool ReadAllRows(const Odbc::Handle& statement, FetchMode mode, RowStore& rows);
