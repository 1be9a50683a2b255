// The SQLite driver as "SQL Server": values of the connection string that its own reading
// cannot be tricked by, and the command time-out as its wait on a locked database.

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Ado.h"
#include "ErrorOf.h"
#include "ScratchDatabase.h"
#include "SettingsFile.h"
#include "TestRun.h"

namespace {

// A database file holding one row that names it, made at a plain path in the folder given
// and moved to its own.
void makeMarkedDatabase(const QString& plainFolder, const QString& path, const char* mark)
{
    const QString plain = plainFolder + "/making.db";
    _ConnectionPtr connection =
        OpenConnection(FormatConnectionString("", "", "", CString(plain.toStdString())));
    OpenRecordset(connection, "CREATE TABLE Mark (Name TEXT)");
    OpenRecordset(connection, "INSERT INTO Mark (Name) VALUES (?)", {_bstr_t(mark)});
    connection.Release();
    QVERIFY(QFile::rename(plain, path));
}

// A path of exactly the given length to a file in the folder, made long by "./" steps.
QString pathOfLength(const QString& folder, int bytes)
{
    const QString start = folder + "/";
    const int free = bytes - int(start.toUtf8().size()) - int(std::strlen("a.db"));
    return start + QString("./").repeated(free / 2) + (free % 2 ? "aa.db" : "a.db");
}

} // namespace

class TestSqliteDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void valueReachesTheDriver_data();
    void valueReachesTheDriver();
    void valueIsRefused_data();
    void valueIsRefused();
    void lockedDatabaseFailsAfterTheCommandTimeout();

private:
    static void addValueColumns();
    static void addValueRow(const char* name, const QString& field, const QString& value);
    QString expanded(QString value, const QTemporaryDir& folder) const;
    // A connection on the row's three values, as the settings give them, not yet open.
    _ConnectionPtr rowsConnection(const QTemporaryDir& folder) const;

    QString m_workingFolder = QDir::currentPath();
    QTemporaryDir m_folder;
    QString m_other;
};

void TestSqliteDriver::initTestCase()
{
    AfxOleInit();
    QVERIFY(m_folder.isValid());
    m_other = m_folder.path() + "/other.db";
    makeMarkedDatabase(m_folder.path(), m_other, "other");
}

void TestSqliteDriver::cleanup()
{
    QDir::setCurrent(m_workingFolder);
}

void TestSqliteDriver::valueReachesTheDriver_data()
{
    addValueColumns();
    addValueRow("user, closing brace", "user", "a}b");
    addValueRow("user, key without separator", "user", "DATABASE=<other>");
    addValueRow("user, blanks at the edges", "user", " x ");
    addValueRow("user, quotes", "user", "'x\" \"y'");
    addValueRow("password, equals", "password", "a=b==c");
    addValueRow("password, brace inside", "password", "p{q");
    addValueRow("password, doubled closing brace", "password", "p}}");
    addValueRow("database, braces", "database", "<folder>/{a}.db");
    addValueRow("database, closing brace", "database", "<folder>/a}.db");
    addValueRow("database, equals", "database", "<folder>/a=b.db");
    addValueRow("database, blanks", "database", "<folder>/a b .db");
    addValueRow("database, trailing blank", "database", "<folder>/a.db ");
    addValueRow("database, quotes", "database", "<folder>/'a\"b.db");
    addValueRow("database, blank after the folder", "database", "<folder>/ a.db");
    addValueRow("database, leading blank", "database", " a.db");
    // The driver reads 511 bytes of a value.
    addValueRow("database, as long as the driver reads", "database", "<path of 511 bytes>");
}

// The value reaches the driver as it is: the database it names opens, and no other.
void TestSqliteDriver::valueReachesTheDriver()
{
    const QTemporaryDir folder;
    // A relative path is the working folder's.
    QVERIFY(QDir::setCurrent(folder.path()));
    QFETCH(QString, database);
    makeMarkedDatabase(m_folder.path(), expanded(database, folder), "intended");
    if (QTest::currentTestFailed())
        return;
    _ConnectionPtr connection = rowsConnection(folder);

    QCOMPARE(ErrorOf([&] { connection->Open("", "", "", 0); }), S_OK);
    const _RecordsetPtr mark = OpenRecordset(connection, "SELECT Name FROM Mark");
    QCOMPARE(CString(_bstr_t(mark->GetFields()->GetItem(0L)->GetValue())).str(),
             std::string("intended"));
}

void TestSqliteDriver::valueIsRefused_data()
{
    addValueColumns();
    addValueRow("user, database in it", "user", "x;DATABASE=<other>");
    addValueRow("user, braces around it", "user", "x};DATABASE=<other>;{");
    addValueRow("user, braces alone", "user", "{x}");
    addValueRow("password, database in it", "password", "p;DATABASE=<other>");
    addValueRow("password, opening brace", "password", "{p");
    addValueRow("database, semicolon", "database", "<folder>/a;b.db");
    addValueRow("database, opening brace first", "database", "{<folder>/a.db");
    // A path longer than the 511 bytes the driver reads would open the file it is cut to.
    addValueRow("database, longer than the driver reads", "database", "<path of 512 bytes>");
    addValueRow("user, longer than the driver reads", "user", QString(512, 'u'));
}

// The component refuses a value that the driver would read otherwise, before the driver sees it.
void TestSqliteDriver::valueIsRefused()
{
    const QTemporaryDir folder;
    QVERIFY(QDir::setCurrent(folder.path()));
    makeMarkedDatabase(m_folder.path(), folder.path() + "/intended.db", "intended");
    if (QTest::currentTestFailed())
        return;
    _ConnectionPtr connection = rowsConnection(folder);

    QCOMPARE(ErrorOf([&] { connection->Open("", "", "", 0); }), E_INVALIDARG);
    QCOMPARE(connection->GetState(), long(adStateClosed));
}

// In the values, <folder> stands for a new folder of the row's own, <other> for the other
// database and <path of N bytes> for a path of that length in the folder. A row gives one of
// them; the others are a plain user "u", password "p" and a database in the folder.
void TestSqliteDriver::addValueColumns()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
}

void TestSqliteDriver::addValueRow(const char* name, const QString& field, const QString& value)
{
    QTest::newRow(name) << (field == "user" ? value : "u") << (field == "password" ? value : "p")
                        << (field == "database" ? value : "<folder>/intended.db");
}

QString TestSqliteDriver::expanded(QString value, const QTemporaryDir& folder) const
{
    value.replace("<folder>", folder.path()).replace("<other>", m_other);
    if (value.startsWith("<path of "))
        value = pathOfLength(folder.path(), value.section(' ', 2, 2).toInt());
    return value;
}

_ConnectionPtr TestSqliteDriver::rowsConnection(const QTemporaryDir& folder) const
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionString(
        _bstr_t(FormatConnectionString("", CString(expanded(user, folder).toStdString()),
                                       CString(expanded(password, folder).toStdString()),
                                       CString(expanded(database, folder).toStdString()))));
    return connection;
}

void TestSqliteDriver::lockedDatabaseFailsAfterTheCommandTimeout()
{
    const QString path = m_folder.path() + "/locked.db";
    makeMarkedDatabase(m_folder.path(), path, "locked");
    const CString connectionString =
        FormatConnectionString("", "", "", CString(path.toStdString()));
    // Another writer holds the lock until told to let go, or for 20 s at most.
    std::promise<void> letGo;
    std::promise<void> locked;
    std::thread writer([&, connectionString] {
        _ConnectionPtr holder = OpenConnection(connectionString);
        OpenRecordset(holder, "BEGIN EXCLUSIVE");
        locked.set_value();
        letGo.get_future().wait_for(std::chrono::seconds(20));
        OpenRecordset(holder, "ROLLBACK");
    });
    locked.get_future().wait();

    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutCommandTimeout(1);
    connection->PutConnectionString(_bstr_t(connectionString));
    // Left to the driver's own wait, the open alone waits as long as the lock is held.
    QElapsedTimer clock;
    clock.start();
    std::string failure;
    try {
        connection->Open("", "", "", 0);
        OpenRecordset(connection, "INSERT INTO Mark (Name) VALUES ('waited')");
    } catch (const _com_error& error) {
        failure = error.what();
    }
    const qint64 waited = clock.elapsed();
    letGo.set_value();
    writer.join();
    QCOMPARE(QString::fromStdString(failure),
             "0x80040E14; SQLSTATE HY000, native error 5: [SQLite]database is locked (5)");
    // A write waits half the time-out twice over; the lock is held for 20 s.
    QVERIFY2(waited >= 900 && waited < 10000, qPrintable(QString::number(waited)));
    _ConnectionPtr after = OpenConnection(connectionString);
    const _RecordsetPtr marks = OpenRecordset(after, "SELECT COUNT(*) FROM Mark");
    QCOMPARE(CString(_bstr_t(marks->GetFields()->GetItem(0L)->GetValue())).str(), std::string("1"));
}

QUILLORY_TEST_GUILESS_MAIN(TestSqliteDriver)
#include "tst_sqlitedriver.moc"
