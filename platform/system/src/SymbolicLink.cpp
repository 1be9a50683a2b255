#include "SymbolicLink.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int kMostLinks = 40;

} // namespace

std::string FollowLinks(std::string path)
{
    for (int i = 0; i < kMostLinks; ++i) {
        std::error_code error;
        const fs::path link(path);
        if (!fs::is_symlink(fs::symlink_status(link, error)))
            return path;
        const fs::path target = fs::read_symlink(link, error);
        if (error)
            return path;
        path = (target.is_absolute() ? target : link.parent_path() / target).string();
    }
    return path;
}
