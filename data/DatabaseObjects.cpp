#include "DatabaseObjects.h"

void OpenDatabaseObjects(const CString& connectionString, _ConnectionPtr& connection,
                         _CommandPtr& command, _RecordsetPtr& recordset, _RecordsetPtr& recordset2)
{
    // A failed creation is not checked: it shows up as E_POINTER at the object's first use.
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionString(_bstr_t(connectionString));
    connection->Open("", "", "", 0);
    command.CreateInstance("ADODB.Command");
    recordset.CreateInstance(CLSID_Recordset);
    recordset2.CreateInstance(CLSID_Recordset);
}
