/*
 * Derives the application folder from the path of the running executable.
 */
#include "ProgramFolder.h"

#include "ModuleFileName.h"
#include "Quillory.h"

CString ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return theApp.GetAppDirectory(path);
}
