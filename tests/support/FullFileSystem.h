#pragma once

// A file system with no room left, as a full disk meets root too: a small memory-backed file
// system mounted on a folder of its own for as long as the object lives. Mounting needs a
// machine that lets this process mount; mounted() tells, and why() tells why not.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class FullFileSystem
{
public:
    FullFileSystem();
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const;
    QString why() const;
    QString path() const;

    // Takes up all the room left but roomLeft bytes (whole pages of 4 KB); false when it could
    // not.
    bool fill(qint64 roomLeft = 0) const;

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_why;
};
