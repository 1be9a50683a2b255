#include "SettingsStore.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "SettingsFile.h"
#include "SymbolicLink.h"
#include "UserConfigDir.h"
#include "WritableFolder.h"

namespace {

CString ownCopy()
{
    return CString(ProgramConfigDir() + "/" + Settings::kFileName);
}

// The file beside the program may be a link (the package's leads into /etc): a save replaces
// the file that it leads to, in that file's folder, so that folder must be writable as well.
bool keepsFileBesideProgram(const CString& appDirectory)
{
    // A bare file name is resolved in the configuration folder already.
    if (appDirectory.IsEmpty())
        return true;
    const std::filesystem::path file = FollowLinks(SettingsFilePath(appDirectory).str());
    return UserMayWriteFolder(appDirectory) &&
           UserMayWriteFolder(CString(file.parent_path().string()));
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
