// The executable's path, and what a caller finds in its buffer when the path cannot be had.

#include <cstring>

#include <QCoreApplication>
#include <QTest>

#include "ModuleFileName.h"
#include "TestRun.h"

namespace {

HMODULE anotherModule()
{
    static int somewhere;
    return reinterpret_cast<HMODULE>(&somewhere);
}

QByteArray executablePath()
{
    return QCoreApplication::applicationFilePath().toUtf8();
}

} // namespace

class TestModuleFileName : public QObject
{
    Q_OBJECT

private slots:
    void pathIsCutToFit_data();
    void pathIsCutToFit();
    void failureLeavesEmptyText_data();
    void failureLeavesEmptyText();
    void noRoomTouchesNothing();
};

void TestModuleFileName::pathIsCutToFit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("cut");
    QTest::newRow("room to spare") << 260 << false;
    QTest::newRow("room for the terminator alone") << 1 << true;
    QTest::newRow("ten bytes") << 10 << true;
}

void TestModuleFileName::pathIsCutToFit()
{
    QFETCH(int, size);
    QFETCH(bool, cut);
    const QByteArray path = executablePath();
    QVERIFY(path.startsWith('/') && path.endsWith("/tst_modulefilename"));
    char buffer[300];
    std::memset(buffer, 'X', sizeof buffer);
    const DWORD result = GetModuleFileNameA(nullptr, buffer, DWORD(size));
    if (cut) {
        QCOMPARE(result, DWORD(size));
        QCOMPARE(QByteArray(buffer), path.left(size - 1));
    } else {
        QCOMPARE(result, DWORD(path.size()));
        QCOMPARE(QByteArray(buffer), path);
    }
}

void TestModuleFileName::failureLeavesEmptyText_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("full buffer") << 260;
    QTest::newRow("one byte") << 1;
}

void TestModuleFileName::failureLeavesEmptyText()
{
    QFETCH(int, size);
    char buffer[300];
    std::memset(buffer, 'X', sizeof buffer);
    QCOMPARE(GetModuleFileNameA(anotherModule(), buffer, DWORD(size)), DWORD(0));
    QCOMPARE(buffer[0], '\0');
    QCOMPARE(buffer[1], 'X');
}

void TestModuleFileName::noRoomTouchesNothing()
{
    char buffer[4] = {'X', 'X', 'X', 'X'};
    QCOMPARE(GetModuleFileNameA(nullptr, buffer, 0), DWORD(0));
    QCOMPARE(GetModuleFileNameA(anotherModule(), buffer, 0), DWORD(0));
    QCOMPARE(QByteArray(buffer, 4), QByteArray("XXXX"));
}

QUILLORY_TEST_GUILESS_MAIN(TestModuleFileName)
#include "tst_modulefilename.moc"
