#pragma once

// Running a statement on the shared recordset over the shared connection, and reading the
// rows of a query from it.

#include "Ado.h"
#include "CString.h"

// False when start-up could not create the shared recordset (its connection failed).
bool SharedRecordsetExists();
// The first step of running a statement; being closed already is no error.
void CloseSharedRecordset();
// The rest: the statement's values bound, keyset cursor, optimistic lock, command text.
void OpenSharedRecordset(const BoundStatement& statement);
// Both steps in turn.
void RunStatement(const BoundStatement& statement);

bool SharedRecordsetAtEnd();
void MoveToNextRow();
// The current row's value at the column position, as text; a null raises _com_error. The text
// refers to the recordset's copy of it rather than copying it again.
CString FieldText(long column);
long SharedRecordCount();
