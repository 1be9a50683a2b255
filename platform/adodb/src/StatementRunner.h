#pragma once

#include "Ado.h"
#include "DriverQuirks.h"
#include "OdbcCall.h"

// Executes the statement on the connection with its values bound as parameters, texts in the
// form the driver exchanges them; returns the statement handle, positioned before the first
// row of a result, if any.
Odbc::Handle ExecuteBoundStatement(SQLHDBC connection, const BoundStatement& statement,
                                   long timeout, DriverTransfer transfer);
