#include "SettingsStore.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "FileCopy.h"
#include "SettingsFile.h"
#include "UserConfigDir.h"
#include "WritableFolder.h"

namespace {

std::string ownFolder()
{
    return ProgramConfigDir();
}

CString ownCopy()
{
    return CString(ownFolder() + "/" + Settings::kFileName);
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
    mkdir(ownFolder().c_str(), 0700);
}

// Without a readable file beside the program, or when the copy fails, there is no copy: the
// writes then start a file of their own. A FIFO or device in the file's place is no file to
// copy and would block the save or fill the memory.
void copyFile(const CString& from, const CString& to)
{
    CopyFileAtomically(from.str(), to.str());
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
    const CString copy = ownCopy();
    if (!exists(copy)) {
        makeOwnFolder();
        copyFile(SettingsFilePath(appDirectory), copy);
    }
    return copy;
}
