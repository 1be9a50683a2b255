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
    void valueReachesTheDriverOrIsRefused_data();
    void valueReachesTheDriverOrIsRefused();
    void lockedDatabaseFailsAfterTheCommandTimeout();

private:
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

void TestSqliteDriver::valueReachesTheDriverOrIsRefused_data()
{
    // In the values, <folder> stands for a new folder of the row's own and <other> for the
    // other database.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    const auto row = [](const char* name, const char* field, const QString& value, bool refused) {
        QTest::newRow(name) << QString(field) << value << refused;
    };
    row("user, database in it", "user", "x;DATABASE=<other>", true);
    row("user, braces around it", "user", "x};DATABASE=<other>;{", true);
    row("user, braces alone", "user", "{x}", true);
    row("user, closing brace", "user", "a}b", false);
    row("user, key without separator", "user", "DATABASE=<other>", false);
    row("user, blanks at the edges", "user", " x ", false);
    row("user, quotes", "user", "'x\" \"y'", false);
    row("password, database in it", "password", "p;DATABASE=<other>", true);
    row("password, equals", "password", "a=b==c", false);
    row("password, opening brace", "password", "{p", true);
    row("password, brace inside", "password", "p{q", false);
    row("password, doubled closing brace", "password", "p}}", false);
    row("database, semicolon", "database", "<folder>/a;b.db", true);
    row("database, braces", "database", "<folder>/{a}.db", false);
    row("database, closing brace", "database", "<folder>/a}.db", false);
    row("database, equals", "database", "<folder>/a=b.db", false);
    row("database, blanks", "database", "<folder>/a b .db", false);
    row("database, trailing blank", "database", "<folder>/a.db ", false);
    row("database, quotes", "database", "<folder>/'a\"b.db", false);
    row("database, opening brace first", "database", "{<folder>/a.db", true);
    row("database, blank after the folder", "database", "<folder>/ a.db", false);
    row("database, leading blank", "database", " a.db", false);
    // The driver reads 511 bytes of a value; a longer path would open the file it is cut to.
    row("database, as long as the driver reads", "database", "<path of 511 bytes>", false);
    row("database, longer than the driver reads", "database", "<path of 512 bytes>", true);
    row("user, longer than the driver reads", "user", QString(512, 'u'), true);
}

void TestSqliteDriver::valueReachesTheDriverOrIsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    const QTemporaryDir folder;
    // A relative path is the working folder's.
    QVERIFY(QDir::setCurrent(folder.path()));
    value.replace("<folder>", folder.path()).replace("<other>", m_other);
    if (value.startsWith("<path of "))
        value = pathOfLength(folder.path(), value.section(' ', 2, 2).toInt());
    const QString intended = field == "database" ? value : folder.path() + "/intended.db";
    if (!refused || field != "database")
        makeMarkedDatabase(m_folder.path(), intended, "intended");
    if (QTest::currentTestFailed())
        return;
    const CString text(value.toStdString());
    const CString database(intended.toStdString());
    const CString connectionString =
        FormatConnectionString("", field == "user" ? text : "u", field == "password" ? text : "p",
                               field == "database" ? text : database);
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionString(_bstr_t(connectionString));
    const HRESULT opened = ErrorOf([&] { connection->Open("", "", "", 0); });
    if (refused) {
        QCOMPARE(opened, E_INVALIDARG);
        QCOMPARE(connection->GetState(), long(adStateClosed));
    } else {
        QCOMPARE(opened, S_OK);
        const _RecordsetPtr mark = OpenRecordset(connection, "SELECT Name FROM Mark");
        QCOMPARE(CString(_bstr_t(mark->GetFields()->GetItem(0L)->GetValue())).str(),
                 std::string("intended"));
    }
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

QTEST_GUILESS_MAIN(TestSqliteDriver)
#include "tst_sqlitedriver.moc"
