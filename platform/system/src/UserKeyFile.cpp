#include "UserKeyFile.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UserConfigDir.h"

namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;

std::string keyFolder()
{
    return UserConfigDir() + "/Quillory";
}

bool ownedAndPrivate(const struct stat& info)
{
    return info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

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

std::optional<std::string> readKey(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    std::string key(kKeyBytes, '\0');
    const bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ownedAndPrivate(info) &&
                    info.st_size == static_cast<off_t>(kKeyBytes) &&
                    read(fd, key.data(), kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
    close(fd);
    if (!ok) {
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

// Writes a new key beside the final name and links it into place: link fails when another
// program got there first, and a reader never sees a half-written key.
void createKey(const std::string& path)
{
    const std::string folder = keyFolder();
    struct stat info
    {
    };
    if (!makeFolder(folder, 0700) || lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !ownedAndPrivate(info))
        return;
    std::vector<unsigned char> key(kKeyBytes);
    randombytes_buf(key.data(), key.size());
    const std::string temporary = path + "." + std::to_string(getpid()) + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written =
        write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    close(fd);
    sodium_memzero(key.data(), key.size());
    if (written)
        link(temporary.c_str(), path.c_str());
    unlink(temporary.c_str());
}

} // namespace

std::string UserKeyPath()
{
    return keyFolder() + "/user.key";
}

std::optional<std::string> LoadUserKey(bool createIfMissing)
{
    if (sodium_init() < 0)
        return std::nullopt;
    const std::string path = UserKeyPath();
    struct stat info
    {
    };
    if (createIfMissing && lstat(path.c_str(), &info) != 0 && errno == ENOENT)
        createKey(path);
    return readKey(path);
}
