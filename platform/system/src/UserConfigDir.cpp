/*
 * Works out where settings live: the user's configuration folder, a profile file in it, and the
 * program's own folder beneath it.
 */
#include "UserConfigDir.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

#include "ModuleFileName.h"

namespace {

std::string homeDir()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string& programFolderName()
{
    // Taken from the executable's name on first use, then kept until SetProgramFolderName replaces
    // it.
    static std::string name = ExecutableTitle();
    return name;
}

} // namespace

std::string UserConfigDir()
{
    // A relative XDG_CONFIG_HOME is ignored, as if unset.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return config;
    return homeDir() + "/.config";
}

std::string ResolveProfilePath(const std::string& path)
{
    // Only a bare name such as "app.ini" goes into the configuration folder; "./app.ini" stays as
    // it is.
    if (path.find('/') != std::string::npos)
        return path;
    return UserConfigDir() + "/" + path;
}

void SetProgramFolderName(const std::string& name)
{
    programFolderName() = name;
}

std::string ProgramConfigDir()
{
    return UserConfigDir() + "/" + programFolderName();
}
