#include "SharedObjects.h"

// In the order the program relies on: the component's objects before the texts, so that
// the texts go first at the end of the run.
_ConnectionPtr g_pConnection;
_RecordsetPtr g_pRecordset;
_RecordsetPtr g_pRecordset2;
_CommandPtr g_pCommand;
CString g_strServer;
CString g_strDatabase;
CString g_strUser;
CString g_strPassword;
