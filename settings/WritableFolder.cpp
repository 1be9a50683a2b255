#include "WritableFolder.h"

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool inGroup(gid_t group)
{
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int stored = getgroups(count, groups.data());
    for (int i = 0; i < stored; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    }
    return false;
}

bool modeLetsWrite(const struct stat& folder, uid_t user)
{
    if (folder.st_uid == user)
        return (folder.st_mode & S_IWUSR) != 0;
    return (folder.st_mode & (inGroup(folder.st_gid) ? S_IWGRP : S_IWOTH)) != 0;
}

} // namespace

bool UserMayWriteFolder(const CString& folder)
{
    struct stat info
    {
    };
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || access(folder, W_OK | X_OK) != 0)
        return false;
    // For anyone else access() has already applied the mode, and any access list besides.
    const uid_t user = geteuid();
    return user != 0 || modeLetsWrite(info, user);
}
