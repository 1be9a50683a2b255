/*
 * Takes write permission from a folder on construction, remembers whether that succeeded, and
 * restores 0755 on destruction.
 */
#include "ClosedFolder.h"

#include <sys/stat.h>

#include <QFile>

ClosedFolder::ClosedFolder(QString folder) : m_folder(std::move(folder))
{
    m_closed = chmod(QFile::encodeName(m_folder), 0555) == 0;
}

ClosedFolder::~ClosedFolder()
{
    chmod(QFile::encodeName(m_folder), 0755);
}

bool ClosedFolder::isClosed() const
{
    return m_closed;
}
