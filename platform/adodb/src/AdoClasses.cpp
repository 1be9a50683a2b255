#include <cstring>
#include <exception>
#include <new>

#include "Ado.h"

const CLSID CLSID_Connection{"ADODB.Connection"};
const CLSID CLSID_Recordset{"ADODB.Recordset"};
const CLSID CLSID_Command{"ADODB.Command"};

bool ComLibraryStarted();

namespace {

const CLSID* const kClasses[] = {&CLSID_Connection, &CLSID_Recordset, &CLSID_Command};

IUnknown* create(const CLSID& classId)
{
    if (classId.name == CLSID_Connection.name)
        return new Connection();
    if (classId.name == CLSID_Recordset.name)
        return new Recordset();
    return new Command();
}

} // namespace

HRESULT CLSIDFromProgID(const char* progId, CLSID* classId)
{
    for (const CLSID* known : kClasses) {
        if (progId && std::strcmp(progId, known->name) == 0) {
            *classId = *known;
            return S_OK;
        }
    }
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(const CLSID& classId, IUnknown** object)
{
    *object = nullptr;
    if (!ComLibraryStarted())
        return CO_E_NOTINITIALIZED;
    CLSID known{};
    if (FAILED(CLSIDFromProgID(classId.name, &known)))
        return REGDB_E_CLASSNOTREG;
    try {
        *object = create(known);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const _com_error& error) {
        return error.Error();
    }
}
