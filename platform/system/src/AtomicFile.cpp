#include "AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFile.h"
#include "SymbolicLink.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryMark = ".new-";
constexpr std::size_t kTemporaryUniqueChars = 6; // mkstemp's "XXXXXX"

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool lockExclusively(int fd)
{
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// The file open, made empty when it is missing; created tells which. A file that goes between
// the two tries is looked for again.
int openOrCreate(const std::string& path, bool& created)
{
    for (;;) {
        created = true;
        int fd = OpenRegularFile(path, O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        created = false;
        fd = OpenRegularFile(path);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
}

// The lock belongs to the file that was open when it was taken; a writer that renamed a new
// file into place meanwhile has made it a lock on nothing, so it is taken again on the new one.
// Each new try means that another writer finished, so the tries end when the others do.
int openLocked(const std::string& path, bool& created)
{
    for (;;) {
        const int fd = openOrCreate(path, created);
        if (fd < 0)
            return -1;
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (!lockExclusively(fd) || fstat(fd, &held) != 0) {
            close(fd);
            return -1;
        }
        if (stat(path.c_str(), &named) == 0 && sameFile(held, named))
            return fd;
        close(fd);
    }
}

fs::path folderOf(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::string temporaryPrefix(const std::string& path)
{
    std::string prefix(1, '.');
    return prefix.append(fs::path(path).filename().string()).append(kTemporaryMark);
}

// Under the lock no other writer of this file has a temporary, so any found is a dead one's.
void removeDeadWritersTemporaries(const std::string& path)
{
    const std::string prefix = temporaryPrefix(path);
    DIR* folder = opendir(folderOf(path).c_str());
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + kTemporaryUniqueChars && name.starts_with(prefix))
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

// A file-size limit would end the program in the middle of the write; ignored, the write fails
// with EFBIG and is reported. A handler the program installed is left alone.
void ignoreFileSizeSignal()
{
    struct sigaction current
    {
    };
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

bool writeAll(int fd, const std::string& contents)
{
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

AtomicFileUpdate::AtomicFileUpdate(const std::string& path) : m_path(FollowLinks(path))
{
    m_fd = openLocked(m_path, m_created);
}

// Under the lock the name still holds the file made, which nobody but this update has written.
AtomicFileUpdate::~AtomicFileUpdate()
{
    if (m_fd < 0)
        return;
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (m_created && !m_replaced && fstat(m_fd, &held) == 0 && stat(m_path.c_str(), &named) == 0 &&
        sameFile(held, named))
        unlink(m_path.c_str());
    close(m_fd);
}

bool AtomicFileUpdate::Created() const
{
    return m_created;
}

std::optional<std::string> AtomicFileUpdate::Read(std::size_t limit) const
{
    struct stat info
    {
    };
    if (m_fd < 0 || fstat(m_fd, &info) != 0 || access(m_path.c_str(), W_OK) != 0)
        return std::nullopt;
    // Mode bits that forbid writing hold for the system's administrator too, whom the system
    // would let write anyway.
    if ((info.st_mode & 0222) == 0) {
        errno = EACCES;
        return std::nullopt;
    }
    bool complete = false;
    std::optional<std::string> contents = ReadUpTo(m_fd, limit, complete);
    if (!complete) {
        if (contents)
            errno = EFBIG;
        return std::nullopt;
    }
    return contents;
}

bool AtomicFileUpdate::Replace(const std::string& contents)
{
    struct stat info
    {
    };
    if (m_fd < 0 || fstat(m_fd, &info) != 0)
        return false;
    ignoreFileSizeSignal();
    removeDeadWritersTemporaries(m_path);
    const std::string pattern = (folderOf(m_path) / temporaryPrefix(m_path)).string() +
                                std::string(kTemporaryUniqueChars, 'X');
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok =
        fchmod(fd, info.st_mode & 07777) == 0 && writeAll(fd, contents) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!ok || !closed || rename(temporary.data(), m_path.c_str()) != 0) {
        unlink(temporary.data());
        return false;
    }
    m_replaced = true;
    return true;
}
