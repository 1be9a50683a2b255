#include "SharedRecordset.h"

#include "ConnectionFailure.h"
#include "SharedObjects.h"

namespace {

// Without it start-up made no connection: the call through the empty pointer fails as ever,
// saying so and why. Every statement begins here, and the rest only follows one that ran.
Recordset& sharedRecordset()
{
    if (!g_pRecordset)
        throw _com_error(E_POINTER, NoConnectionCause());
    return *g_pRecordset.GetInterfacePtr();
}

} // namespace

bool SharedRecordsetExists()
{
    return bool(g_pRecordset);
}

void CloseSharedRecordset()
{
    sharedRecordset().Close();
}

void OpenSharedRecordset(const BoundStatement& statement)
{
    sharedRecordset().Open(statement, g_pConnection.GetInterfacePtr(), adOpenKeyset,
                           adLockOptimistic, adCmdText);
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
