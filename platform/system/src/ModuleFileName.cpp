/*
 * Finds the running program's path by reading the /proc/self/exe link, and derives from it the
 * bare program name. Both helpers go through GetModuleFileNameA and give an empty string when it
 * fails.
 */
#include "ModuleFileName.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "CodePage.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    if (size == 0)
        return 0;
    // A caller that goes on after a failure reads an empty path, never stale bytes.
    buffer[0] = '\0';
    if (module != nullptr)
        return 0;
    std::error_code error;
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        return 0;
    // One byte is kept for the NUL, and the cut never splits a UTF-8 character.
    const std::size_t kept = WholeCharacterPrefix(path, size - 1);
    std::memcpy(buffer, path.data(), kept);
    buffer[kept] = '\0';
    // Returning size itself marks a cut path, which ExecutablePath then rejects.
    return kept < path.size() ? size : static_cast<DWORD>(kept);
}

std::string ExecutablePath()
{
    char path[PATH_MAX];
    const DWORD length = GetModuleFileNameA(nullptr, path, PATH_MAX);
    if (length == 0 || length >= PATH_MAX)
        return {};
    return path;
}

std::string ExecutableTitle()
{
    std::string name = ExecutablePath();
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    // Only the last extension goes: "/opt/tool.1.bin" gives "tool.1".
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}
