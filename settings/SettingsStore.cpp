#include "SettingsStore.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "SettingsFile.h"
#include "UserConfigDir.h"
#include "WritableFolder.h"

namespace {

CString ownCopy()
{
    return CString(ProgramConfigDir() + "/" + Settings::kFileName);
}

bool keepsFileBesideProgram(const CString& appDirectory)
{
    // A bare file name is resolved in the configuration folder already.
    return appDirectory.IsEmpty() || UserMayWriteFolder(appDirectory);
}

bool exists(const CString& path)
{
    std::error_code error;
    return std::filesystem::exists(path.str(), error);
}

// The folder also holds the user's key, which is only used from a folder of mode 0700.
void makeOwnFolder()
{
    std::error_code error;
    std::filesystem::create_directories(UserConfigDir(), error);
    mkdir(ProgramConfigDir().c_str(), 0700);
}

} // namespace

CString SettingsFileForReading(const CString& appDirectory)
{
    if (keepsFileBesideProgram(appDirectory) || !exists(ownCopy()))
        return SettingsFilePath(appDirectory);
    return ownCopy();
}

CString SettingsFileForWriting(const CString& appDirectory)
{
    if (keepsFileBesideProgram(appDirectory))
        return SettingsFilePath(appDirectory);
    makeOwnFolder();
    return ownCopy();
}

CString SettingsFileToStartFrom(const CString& appDirectory)
{
    if (keepsFileBesideProgram(appDirectory))
        return CString();
    return SettingsFilePath(appDirectory);
}
