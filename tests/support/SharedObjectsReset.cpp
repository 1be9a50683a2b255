#include "SharedObjectsReset.h"

#include "ConnectionFailure.h"
#include "SharedObjects.h"

void ResetSharedObjects()
{
    g_pCommand.Release();
    g_pRecordset2.Release();
    g_pRecordset.Release();
    g_pConnection.Release();
    for (CString* text : {&g_strServer, &g_strDatabase, &g_strUser, &g_strPassword})
        text->Empty();
    KeepConnectionFailure({});
}
