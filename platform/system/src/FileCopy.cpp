#include "FileCopy.h"

#include <optional>

#include <unistd.h>

#include "AtomicFile.h"
#include "RegularFile.h"

namespace {

std::optional<std::string> readWhole(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    bool complete = false;
    std::optional<std::string> contents = ReadUpTo(fd, kReadLimit, complete);
    close(fd);
    if (!complete)
        return std::nullopt;
    return contents;
}

} // namespace

bool CopyFileAtomically(const std::string& from, const std::string& to)
{
    const std::optional<std::string> contents = readWhole(from);
    if (!contents)
        return false;
    const AtomicFileUpdate update(to);
    return update.Read(kReadLimit) && update.Replace(*contents);
}
