#include "SharedRecordset.h"

#include "SharedObjects.h"

bool SharedRecordsetExists()
{
    return bool(g_pRecordset);
}

void CloseSharedRecordset()
{
    g_pRecordset->Close();
}

void OpenSharedRecordset(const BoundStatement& statement)
{
    g_pRecordset->Open(statement, g_pConnection.GetInterfacePtr(), adOpenKeyset, adLockOptimistic,
                       adCmdText);
}

void RunStatement(const BoundStatement& statement)
{
    CloseSharedRecordset();
    OpenSharedRecordset(statement);
}

bool SharedRecordsetAtEnd()
{
    return g_pRecordset->GetadoEOF();
}

void MoveToNextRow()
{
    g_pRecordset->MoveNext();
}

CString FieldText(long column)
{
    const _bstr_t text = g_pRecordset->GetFields()->GetItem(column)->GetValue();
    return text;
}

long SharedRecordCount()
{
    return g_pRecordset->GetRecordCount();
}
