#include "UserKeyFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UserConfigDir.h"

namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr const char* kKeyName = "user.key";

bool makeFolder(const std::string& path, mode_t mode)
{
    if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT)
        return false;
    const auto slash = path.rfind('/');
    return slash != std::string::npos && slash > 0 && makeFolder(path.substr(0, slash), 0700) &&
           (mkdir(path.c_str(), mode) == 0 || errno == EEXIST);
}

// The key folder, open, when it is a real folder of this user's that nobody else may enter. A
// folder of ours made with wider permissions (by a generous umask, say) is tightened: otherwise
// no key could ever be kept in it. why says in words what stopped it.
int openKeyFolder(std::string& why)
{
    const int fd =
        open(ProgramConfigDir().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = "its folder cannot be opened (" + std::string(std::strerror(errno)) + ")";
        return -1;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0)
        why = std::strerror(errno);
    else if (info.st_uid != geteuid())
        why = "its folder is another user's";
    else if ((info.st_mode & 077) != 0 && fchmod(fd, 0700) != 0)
        why = "its folder lets others in and cannot be closed to them (" +
              std::string(std::strerror(errno)) + ")";
    else
        return fd;
    close(fd);
    return -1;
}

// Why the key file, as fstat saw it, cannot be used; empty when it can.
std::string unusableKey(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    if (info.st_uid != geteuid())
        return "it is another user's";
    if ((info.st_mode & 077) != 0)
        return "others may read or write it";
    if (info.st_size != static_cast<off_t>(kKeyBytes))
        return "it is not " + std::to_string(kKeyBytes) + " bytes long";
    return {};
}

std::optional<std::string> readKey(int folder, std::string& why)
{
    const int fd = openat(folder, kKeyName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info
    {
    };
    std::string key(kKeyBytes, '\0');
    why = fstat(fd, &info) != 0 ? std::strerror(errno) : unusableKey(info);
    if (why.empty() && read(fd, key.data(), kKeyBytes) != static_cast<ssize_t>(kKeyBytes))
        why = "it cannot be read whole";
    close(fd);
    if (!why.empty()) {
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

// Writes a new key beside the final name and links it into place: link fails when another
// program got there first, and a reader never sees a half-written key.
void createKey(int folder)
{
    std::vector<unsigned char> key(kKeyBytes);
    randombytes_buf(key.data(), key.size());
    const std::string temporary = std::string(kKeyName) + "." + std::to_string(getpid()) + ".new";
    const int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written =
        write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    close(fd);
    sodium_memzero(key.data(), key.size());
    if (written) {
        // Linked or not, the key in place is the one to use: when another program's got there
        // first, that one stays.
        [[maybe_unused]] const int linked = linkat(folder, temporary.c_str(), folder, kKeyName, 0);
    }
    unlinkat(folder, temporary.c_str(), 0);
}

} // namespace

std::string UserKeyPath()
{
    return ProgramConfigDir() + "/" + kKeyName;
}

std::optional<std::string> LoadUserKey(bool createIfMissing, std::string& why)
{
    if (sodium_init() < 0) {
        why = "libsodium could not start";
        return std::nullopt;
    }
    if (createIfMissing && !makeFolder(ProgramConfigDir(), 0700)) {
        why = "its folder cannot be made (" + std::string(std::strerror(errno)) + ")";
        return std::nullopt;
    }
    const int folder = openKeyFolder(why);
    if (folder < 0)
        return std::nullopt;
    struct stat info
    {
    };
    if (createIfMissing && fstatat(folder, kKeyName, &info, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT)
        createKey(folder);
    std::optional<std::string> key = readKey(folder, why);
    close(folder);
    return key;
}
