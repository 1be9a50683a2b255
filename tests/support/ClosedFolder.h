#pragma once

// A folder closed to writing (mode 0555) for as long as the object lives, then opened again
// (0755) so that it can be cleaned. Its owner may not write it either, root included.

#include <QString>

class ClosedFolder
{
public:
    explicit ClosedFolder(QString folder);
    ~ClosedFolder();
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;

    bool isClosed() const;

private:
    QString m_folder;
    bool m_closed = false;
};
