#pragma once

// A settings or key file may be anything by its name: a FIFO, a device, a link to either.
// Such files are opened without blocking, taken only when they are regular files, and read
// up to a bound.

#include <cstddef>
#include <optional>
#include <string>

// Far above any real settings file, and room for four values of a megabyte each, the
// password's protected form being twice as long as the password.
constexpr std::size_t kReadLimit = std::size_t(8) << 20;

// A descriptor of the regular file at path, opened for reading with flags added (O_CREAT
// creates it with mode 0666 less the umask); -1 when there is none or it is something else.
int OpenRegularFile(const std::string& path, int flags = 0);

// At most limit bytes from fd; nothing on a read error. complete tells whether the file ended
// within them.
std::optional<std::string> ReadUpTo(int fd, std::size_t limit, bool& complete);

// The regular file at path, up to kReadLimit bytes, as ReadUpTo reads it; nothing when there
// is no such file or it cannot be read.
std::optional<std::string> ReadRegularFile(const std::string& path, bool& complete);
