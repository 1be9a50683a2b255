#pragma once

#include "OdbcCall.h"
#include "RowStore.h"

// Reads every row of the statement's result into rows; false when it has no result columns.
bool ReadAllRows(const Odbc::Handle& statement, SQLHDBC connection, RowStore& rows);
