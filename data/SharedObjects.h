#pragma once

// The database objects shared by the whole program, made at start-up.

#include "Ado.h"
#include "CString.h"

extern _ConnectionPtr g_pConnection;
extern _RecordsetPtr g_pRecordset;
extern _RecordsetPtr g_pRecordset2;
extern _CommandPtr g_pCommand;
extern CString g_strServer;
extern CString g_strDatabase;
extern CString g_strUser;
extern CString g_strPassword;
