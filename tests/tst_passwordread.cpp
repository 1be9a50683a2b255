// The password is read whole however long "PWD" is, in a buffer that grows until the value
// fits: a value that the read cut to its buffer, before a character of several bytes that did
// not fit, is never taken for the whole.

#include <string>

#include <QTemporaryDir>
#include <QTest>

#include "FileContents.h"
#include "SettingsFile.h"
#include "TestRun.h"

class TestPasswordRead : public QObject
{
    Q_OBJECT

private slots:
    void valueCutBeforeACharacterIsReadWhole_data();
    void valueCutBeforeACharacterIsReadWhole();
};

// The first read takes 1,023 bytes. A protected password of the given length ends there, 1 or
// 3 bytes short, followed by a character that does not fit: cut there, the value would open as
// that password. Whole, it is no protected form, and is the password as it stands, of which
// the first 99 bytes are kept.
void TestPasswordRead::valueCutBeforeACharacterIsReadWhole_data()
{
    QTest::addColumn<int>("passwordBytes");
    QTest::addColumn<int>("storedBytes");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("1 byte short, before a character of two bytes")
        << 470 << 1022 << QByteArray("é");
    QTest::newRow("1 byte short, before a character of three bytes")
        << 470 << 1022 << QByteArray("汉");
    QTest::newRow("3 bytes short, before a character of four bytes")
        << 469 << 1020 << QByteArray("😀");
}

void TestPasswordRead::valueCutBeforeACharacterIsReadWhole()
{
    QFETCH(int, passwordBytes);
    QFETCH(int, storedBytes);
    QFETCH(QByteArray, after);
    std::string why;
    const auto stored = ProtectPassword(CString(std::string(passwordBytes, 'p')), why);
    QVERIFY2(stored, why.c_str());
    QCOMPARE(stored->GetLength(), storedBytes);
    const QByteArray value = QByteArray::fromStdString(stored->str()) + after;
    QTemporaryDir folder;
    const QString file = folder.filePath("Login.ini");
    WriteFileBytes(file, "[DatabaseConfig]\nPWD=" + value + "\n");

    const CString password = ReadPassword(CString(file.toStdString()));
    QCOMPARE(QByteArray::fromStdString(password.str()), value.left(99));
}

QUILLORY_TEST_MAIN(TestPasswordRead)
#include "tst_passwordread.moc"
