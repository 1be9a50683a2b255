/*
 * Aborts the run on a failed check, and makes scratch folders that a single exit handler removes.
 */
#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_folders;

void removeFolders()
{
    for (const std::string& folder : g_folders) {
        // With an error code a failed removal does not throw, and the remaining folders still get
        // their turn.
        std::error_code error;
        fs::remove_all(folder, error);
    }
}

} // namespace

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string MakeScratchFolder()
{
    std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    pattern += "/quillory-fuzz-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr);
    if (g_folders.empty())
        std::atexit(removeFolders);
    g_folders.push_back(pattern);
    return pattern;
}
