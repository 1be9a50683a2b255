#include "AppDirectory.h"

#include <climits>

#include "ModuleFileName.h"

CString AppDirectoryOf(const CString& executablePath)
{
    const std::string& path = executablePath.str();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? CString() : CString(path.substr(0, slash + 1));
}

CString CurrentAppDirectory()
{
    // A path cut to fit would name another folder, with another folder's settings in it.
    char executable[PATH_MAX];
    const DWORD length = GetModuleFileNameA(nullptr, executable, PATH_MAX);
    if (length == 0 || length >= PATH_MAX)
        return CString();
    return AppDirectoryOf(executable);
}
