#include "ComObject.h"

namespace {

bool g_started = false;

} // namespace

bool ComLibraryStarted()
{
    return g_started;
}

IUnknown::~IUnknown() = default;

BOOL AfxOleInit()
{
    g_started = true;
    return TRUE;
}

void CoUninitialize()
{
    g_started = false;
}
