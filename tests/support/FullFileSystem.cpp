/*
 * Mounts a 64 KB tmpfs on a temporary folder and fills it with one file. The constructor records
 * whether the mount worked, and the destructor unmounts only then. Call fill() only after
 * mounted() has returned true, or it writes to the disk beneath.
 */
#include "FullFileSystem.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>

FullFileSystem::FullFileSystem()
{
    const QByteArray where = QFile::encodeName(m_folder.path());
    m_mounted =
        mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    if (!m_mounted)
        m_why = QString("this machine does not let the test mount a file system: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

FullFileSystem::~FullFileSystem()
{
    // Runs before m_folder removes the directory; MNT_DETACH lets it succeed while files are still
    // open.
    if (m_mounted)
        umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

bool FullFileSystem::mounted() const
{
    return m_mounted;
}

QString FullFileSystem::why() const
{
    return m_why;
}

QString FullFileSystem::path() const
{
    return m_folder.path();
}

bool FullFileSystem::fill(qint64 roomLeft) const
{
    const int fd = open(QFile::encodeName(m_folder.filePath("filler")).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char chunk[4096] = {};
    ssize_t written = 0;
    do {
        written = write(fd, chunk, sizeof chunk);
    } while (written > 0 || (written < 0 && errno == EINTR));
    // Read errno here, before lseek and ftruncate can change it.
    const bool full = errno == ENOSPC;
    // The filler grew by whole pages, so cutting it gives back just the room asked for.
    const off_t size = lseek(fd, 0, SEEK_END);
    // With a filler of 65536 bytes and roomLeft 8192, the file is cut to 57344.
    const bool left = roomLeft == 0 || (size >= roomLeft && ftruncate(fd, size - roomLeft) == 0);
    close(fd);
    return full && left;
}
