#include "AppDirectory.h"

#include "ModuleFileName.h"

CString AppDirectoryOf(const CString& executablePath)
{
    const std::string& path = executablePath.str();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? CString() : CString(path.substr(0, slash + 1));
}

CString CurrentAppDirectory()
{
    return AppDirectoryOf(CString(ExecutablePath()));
}
