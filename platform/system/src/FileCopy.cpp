#include "FileCopy.h"

#include <optional>

#include "AtomicFile.h"
#include "RegularFile.h"

bool CopyFileAtomically(const std::string& from, const std::string& to)
{
    // Only a file read whole is copied: a cut copy would lose the rest of it for good.
    bool complete = false;
    const std::optional<std::string> contents = ReadRegularFile(from, complete);
    if (!contents || !complete)
        return false;
    AtomicFileUpdate update(to);
    return update.Read(kReadLimit) && update.Replace(*contents);
}
