#pragma once

#include <QByteArray>
#include <QString>

// A file's bytes, or "<missing>" when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Replaces the file's contents; a failure fails the running test.
void WriteFileBytes(const QString& path, const QByteArray& contents);
