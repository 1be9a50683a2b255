#include "ComObject.h"

namespace {

bool g_started = false;

} // namespace

bool ComLibraryStarted()
{
    return g_started;
}

IUnknown::~IUnknown() = default;

unsigned long IUnknown::AddRef()
{
    return ++m_references;
}

unsigned long IUnknown::Release()
{
    const unsigned long left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

BOOL AfxOleInit()
{
    g_started = true;
    return TRUE;
}

void CoUninitialize()
{
    g_started = false;
}
