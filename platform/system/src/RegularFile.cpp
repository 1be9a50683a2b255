/*
 * Opens a path only if it leads to a regular file, and reads it up to a limit, telling a whole
 * file from a cut one.
 */
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const std::string& path, int flags)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before fstat could refuse
    // it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    // The reason stays in errno for whoever reports the failure.
    const int error = fstat(fd, &info) != 0   ? errno
                      : S_ISREG(info.st_mode) ? 0
                      : S_ISDIR(info.st_mode) ? EISDIR
                                              : EINVAL;
    if (error != 0) {
        close(fd);
        // Set after close, which may change errno itself.
        errno = error;
        return -1;
    }
    return fd;
}

std::optional<std::string> ReadUpTo(int fd, std::size_t limit, bool& complete)
{
    std::string contents;
    char chunk[65536];
    complete = false;
    // One byte past the limit tells a file that ends there from a longer one.
    while (contents.size() <= limit) {
        // With a limit of 10, a 10-byte file leaves one byte wanted, and the next read returns 0:
        // complete. An 11-byte file fills all 11, ends the loop and is cut to 10, with complete
        // still false.
        const std::size_t wanted = std::min(sizeof chunk, limit + 1 - contents.size());
        const ssize_t n = read(fd, chunk, wanted);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            complete = true;
            return contents;
        }
        contents.append(chunk, static_cast<std::size_t>(n));
    }
    contents.resize(limit);
    return contents;
}

std::optional<std::string> ReadRegularFile(const std::string& path, bool& complete)
{
    complete = false;
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> contents = ReadUpTo(fd, kReadLimit, complete);
    close(fd);
    return contents;
}
