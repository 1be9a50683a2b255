#include "ScratchPasswordHome.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "FileContents.h"

namespace {

constexpr const char* kPasswordDatabase = "/etc/passwd";

// Why the process has no namespaces of its own; empty once it has.
QString namespacesMissing = "the test did not enter namespaces of its own";

QString systemError(const char* what)
{
    return QString("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeProcFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return written;
}

// The password database with the home folder of this process's user (root, in the test's
// namespace) changed; every other entry as it was.
QByteArray passwordDatabaseWithHome(const QString& home)
{
    const QString uid = QString::number(getuid());
    QStringList lines;
    bool found = false;
    for (QString line : QString::fromUtf8(ReadFileBytes(kPasswordDatabase)).split('\n')) {
        QStringList fields = line.split(':');
        if (fields.size() == 7 && fields[2] == uid && !found) {
            fields[5] = home;
            line = fields.join(':');
            found = true;
        }
        if (!line.isEmpty())
            lines << line;
    }
    if (!found)
        lines << QString("root:x:%1:%2::%3:/bin/sh").arg(uid).arg(getgid()).arg(home);
    return (lines.join('\n') + '\n').toUtf8();
}

} // namespace

void ScratchPasswordHome::EnterOwnNamespaces()
{
    const std::string uid = std::to_string(getuid());
    const std::string gid = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        namespacesMissing = systemError("no user and mount namespace for the test");
        return;
    }
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1")) {
        namespacesMissing = systemError("no user of the test's namespace");
        return;
    }
    // What the test binds stays in its own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        namespacesMissing = systemError("no mounts of the test's own");
        return;
    }
    namespacesMissing.clear();
}

ScratchPasswordHome::ScratchPasswordHome() : m_why(bind())
{
    m_bound = m_why.isEmpty();
}

QString ScratchPasswordHome::bind()
{
    if (!namespacesMissing.isEmpty())
        return namespacesMissing;
    if (!m_folder.isValid() || !QFile::exists(kPasswordDatabase))
        return "no scratch folder or no password database";
    const QString database = m_folder.filePath("passwd");
    const QString home = m_folder.filePath("home");
    if (!QDir().mkpath(home))
        return "no scratch home folder";
    WriteFileBytes(database, passwordDatabaseWithHome(home));
    if (mount(QFile::encodeName(database).constData(), kPasswordDatabase, nullptr, MS_BIND,
              nullptr) != 0)
        return systemError("the test's password database could not be bound");
    return {};
}

ScratchPasswordHome::~ScratchPasswordHome()
{
    if (m_bound)
        umount2(kPasswordDatabase, MNT_DETACH);
}

bool ScratchPasswordHome::bound() const
{
    return m_bound;
}

QString ScratchPasswordHome::why() const
{
    return m_why;
}

QString ScratchPasswordHome::path() const
{
    return m_folder.filePath("home");
}
