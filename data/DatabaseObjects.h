#pragma once

// Making a set of the component's objects: a connection opened on a connection string, a
// command and two recordsets. Start-up makes the shared ones with it; the settings window's
// connection test makes its own.

#include "Ado.h"
#include "CString.h"

// Raises _com_error when the connection cannot be set up or opened; the objects made by then
// stay in the pointers given.
void OpenDatabaseObjects(const CString& connectionString, _ConnectionPtr& connection,
                         _CommandPtr& command, _RecordsetPtr& recordset, _RecordsetPtr& recordset2);
