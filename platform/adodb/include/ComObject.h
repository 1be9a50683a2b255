#pragma once

// Reference counting and creation of the component library's objects.

#include "WinTypes.h"

// An object of the component library; it deletes itself when its last reference is released.
// Its references are counted plainly: the component's objects, and the values they hand out,
// stay on the thread that made them, as on the program's one thread.
class IUnknown
{
public:
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    unsigned long AddRef()
    {
        return ++m_references;
    }
    unsigned long Release()
    {
        const unsigned long left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    IUnknown() = default;
    virtual ~IUnknown();

private:
    unsigned long m_references = 1;
};

struct CLSID
{
    const char* name;
};

// Creates an object of the class with one reference held by *object. Fails with
// CO_E_NOTINITIALIZED before AfxOleInit, REGDB_E_CLASSNOTREG for an unknown class.
HRESULT CoCreateInstance(const CLSID& classId, IUnknown** object);
HRESULT CLSIDFromProgID(const char* progId, CLSID* classId);

// Starts the component library for the program; false when it cannot be started.
BOOL AfxOleInit();
// Stops it again; objects already made live on until they are released.
void CoUninitialize();
