/*
 * Reads and writes whole files as raw bytes, without text translation.
 */
#include "FileContents.h"

#include <QFile>
#include <QTest>

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFileBytes(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // On failure the macro returns from this function, so nothing is written.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(contents), contents.size());
}
