// What the component adds to a connection string for particular drivers, how it writes the
// string out again for the drivers that read values in a way of their own, and how it
// exchanges values with each driver.

#include <QTest>

#include "DriverQuirks.h"
#include "EnvironmentValue.h"
#include "ErrorOf.h"
#include "TestRun.h"

class TestDriverQuirks : public QObject
{
    Q_OBJECT

private slots:
    void adjust_data();
    void adjust();
    void valueTheDriverCannotReadIsRefused_data();
    void valueTheDriverCannotReadIsRefused();
    void transferByDriver_data();
    void transferByDriver();
    void freeTdsIsGivenTheServerAsASectionFirst_data();
    void freeTdsIsGivenTheServerAsASectionFirst();
};

void TestDriverQuirks::adjust_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<long>("commandTimeout");
    QTest::addColumn<QString>("expected");
    const QString tds = "driver={/usr/lib/odbc/libtdsodbc.so};";
    const QString tdsOut = "driver=/usr/lib/odbc/libtdsodbc.so;";
    const QString tdsAdded = ";Encryption=require;TextSize=2147483647";
    QTest::newRow("FreeTDS, bare host")
        << tds + "SERVER=db;UID=sa" << 30L
        << tdsOut + "SERVER=db;UID=sa;Port=1433;TDS_Version=7.3" + tdsAdded;
    QTest::newRow("FreeTDS, host and port")
        << tds + "SERVER=db,1500;UID=sa" << 30L
        << tdsOut + "SERVER=db,1500;UID=sa;TDS_Version=7.3" + tdsAdded;
    QTest::newRow("FreeTDS, named instance")
        << tds + "SERVER=db\\SQLEXPRESS" << 30L
        << tdsOut + "SERVER=db\\SQLEXPRESS;TDS_Version=7.3" + tdsAdded;
    QTest::newRow("FreeTDS, version and text size given")
        << tds + "SERVER=db,1;TDS_Version=8.0;TextSize=100" << 30L
        << tdsOut + "SERVER=db,1;TDS_Version=8.0;TextSize=100;Encryption=require";
    QTest::newRow("FreeTDS, encryption is required whatever was given")
        << tds + "SERVER=db,1;Encryption=off" << 30L
        << tdsOut + "SERVER=db,1;Encryption=require;TDS_Version=7.3;TextSize=2147483647";
    QTest::newRow("FreeTDS, a closing brace without braces")
        << tds + "SERVER=db,1;PWD={a}}b};TDS_Version=7.3" << 30L
        << tdsOut + "SERVER=db,1;PWD=a}b;TDS_Version=7.3" + tdsAdded;
    QTest::newRow("FreeTDS, a semicolon in braces")
        << tds + "SERVER=db,1;PWD={ a;b };TDS_Version=7.3" << 30L
        << tdsOut + "SERVER=db,1;PWD={ a;b };TDS_Version=7.3" + tdsAdded;
    QTest::newRow("SQLite streams its rows and waits for locks")
        << "driver={/usr/lib/odbc/libsqlite3odbc.so};DATABASE=/tmp/a.db" << 30L
        << "driver=/usr/lib/odbc/libsqlite3odbc.so;DATABASE=/tmp/a.db;StepAPI=1;Timeout=15000";
    QTest::newRow("SQLite, braces and blanks as they are")
        << "driver=/x/libsqlite3odbc.so;DATABASE={/tmp/a}} b .db }" << 5L
        << "driver=/x/libsqlite3odbc.so;DATABASE=/tmp/a} b .db ;StepAPI=1;Timeout=2500";
    QTest::newRow("SQLite, no command time-out")
        << "driver=/x/libsqlite3odbc.so" << 0L
        << "driver=/x/libsqlite3odbc.so;StepAPI=1;Timeout=2147483647";
    QTest::newRow("SQLite, a time-out beyond the driver's count")
        << "driver=/x/libsqlite3odbc.so" << 5000000L
        << "driver=/x/libsqlite3odbc.so;StepAPI=1;Timeout=2147483647";
    QTest::newRow("SQLite, set already") << "driver=/x/libsqlite3odbc.so;StepAPI=0;Timeout=7" << 30L
                                         << "driver=/x/libsqlite3odbc.so;StepAPI=0;Timeout=7";
    QTest::newRow("PostgreSQL reads its results whole")
        << "driver={/usr/lib/odbc/psqlodbcw.so};SERVER=/run;DATABASE=d" << 30L
        << "driver=/usr/lib/odbc/psqlodbcw.so;SERVER=/run;DATABASE=d;UseDeclareFetch=0";
    QTest::newRow("other drivers are left alone")
        << "driver={/opt/other.so};SERVER=db" << 30L << "driver={/opt/other.so};SERVER=db";
    QTest::newRow("no driver") << "SERVER=db" << 30L << "SERVER=db";
}

void TestDriverQuirks::adjust()
{
    QFETCH(QString, given);
    QFETCH(long, commandTimeout);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(AdjustConnectionStringForDriver(
                 SQL_NULL_HENV, given.toStdString(), commandTimeout)),
             expected);
}

void TestDriverQuirks::valueTheDriverCannotReadIsRefused_data()
{
    QTest::addColumn<QString>("given");
    QTest::newRow("FreeTDS, closing brace and semicolon")
        << "driver=/usr/lib/odbc/libtdsodbc.so;SERVER=db,1;UID={x}};UID=other}";
    QTest::newRow("FreeTDS, closing brace and a blank at the end")
        << "driver=/usr/lib/odbc/libtdsodbc.so;SERVER=db,1;PWD={a}} }";
    QTest::newRow("FreeTDS, opening and closing brace") << "driver=/x/libtdsodbc.so;PWD={{a}}}";
    QTest::newRow("SQLite, semicolon") << "driver=/x/libsqlite3odbc.so;DATABASE={/a;b.db}";
    QTest::newRow("SQLite, opening brace first") << "driver=/x/libsqlite3odbc.so;UID={{x}";
}

void TestDriverQuirks::valueTheDriverCannotReadIsRefused()
{
    QFETCH(QString, given);
    QCOMPARE(
        ErrorOf([&] { AdjustConnectionStringForDriver(SQL_NULL_HENV, given.toStdString(), 30); }),
        E_INVALIDARG);
}

void TestDriverQuirks::transferByDriver_data()
{
    QTest::addColumn<QString>("given");
    // The locale the environment names (LC_ALL).
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("utf8Texts");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("blocks");
    QTest::addColumn<bool>("wholeResults");
    const QString utf8 = "C.UTF-8";
    QTest::newRow("SQLite: UTF-8, checked here, row by row")
        << "driver={/usr/lib/odbc/libsqlite3odbc.so};DATABASE=/tmp/a.db" << utf8 << true << false
        << false << false;
    QTest::newRow("SQLite under the C locale: UTF-8 still")
        << "driver=/x/libsqlite3odbc.so"
        << "C" << true << false << false << false;
    QTest::newRow("PostgreSQL's Unicode build: UTF-8 the server checked, in blocks, read whole")
        << "driver=/usr/lib/odbc/psqlodbcw.so;SERVER=/run" << utf8 << true << true << true << true;
    QTest::newRow("PostgreSQL's Unicode build under the C locale: wide, read whole")
        << "driver=/usr/lib/odbc/psqlodbcw.so;SERVER=/run"
        << "C" << false << false << false << true;
    QTest::newRow("PostgreSQL's ANSI build: wide, read whole")
        << "driver=/usr/lib/odbc/psqlodbca.so" << utf8 << false << false << false << true;
    QTest::newRow("FreeTDS: wide") << "driver=/usr/lib/odbc/libtdsodbc.so;SERVER=db,1" << utf8
                                   << false << false << false << false;
    QTest::newRow("another driver: wide")
        << "driver={/opt/other.so};SERVER=db" << utf8 << false << false << false << false;
    QTest::newRow("no driver: wide") << "DSN=somewhere" << utf8 << false << false << false << false;
}

void TestDriverQuirks::transferByDriver()
{
    QFETCH(QString, given);
    QFETCH(QString, locale);
    QFETCH(bool, utf8Texts);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, blocks);
    QFETCH(bool, wholeResults);
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", locale.toLatin1());
    const DriverTransfer transfer = TransferForDriver(SQL_NULL_HENV, given.toStdString());
    qputenv("LC_ALL", before);
    QCOMPARE(transfer.utf8Texts, utf8Texts);
    QCOMPARE(transfer.checkedBefore, checkedBefore);
    QCOMPARE(transfer.blocks, blocks);
    QCOMPARE(transfer.wholeResults, wholeResults);
}

void TestDriverQuirks::freeTdsIsGivenTheServerAsASectionFirst_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("expected");
    const QString added = ";TDS_Version=7.3;Encryption=require;TextSize=2147483647";
    QTest::newRow("by name") << "driver=/x/libtdsodbc.so;SERVER=db.example"
                             << QStringList{"driver=/x/libtdsodbc.so;Servername=db.example" + added,
                                            "driver=/x/libtdsodbc.so;SERVER=db.example;Port=1433" +
                                                added};
    QTest::newRow("with a port of its own")
        << "driver=/x/libtdsodbc.so;Server=127.0.0.2,1500"
        << QStringList{"driver=/x/libtdsodbc.so;Servername=127.0.0.2,1500" + added,
                       "driver=/x/libtdsodbc.so;Server=127.0.0.2,1500" + added};
    QTest::newRow("no server") << "driver=/x/libtdsodbc.so;UID=sa"
                               << QStringList{"driver=/x/libtdsodbc.so;UID=sa;Port=1433" + added};
    QTest::newRow("an empty server")
        << "driver=/x/libtdsodbc.so;SERVER="
        << QStringList{"driver=/x/libtdsodbc.so;SERVER=;Port=1433" + added};
    QTest::newRow("another driver") << "driver=/x/libsqlite3odbc.so;SERVER=db"
                                    << QStringList{"driver=/x/libsqlite3odbc.so;SERVER=db;"
                                                   "StepAPI=1;Timeout=15000"};
}

// Which section applies is FreeTDS's to decide: the server goes to it by the section's name
// first, then by its address.
void TestDriverQuirks::freeTdsIsGivenTheServerAsASectionFirst()
{
    QFETCH(QString, given);
    QFETCH(QStringList, expected);
    QStringList strings;
    for (const std::string& text :
         ConnectionStringsForDriver(SQL_NULL_HENV, given.toStdString(), 30))
        strings << QString::fromStdString(text);
    QCOMPARE(strings, expected);
}

QUILLORY_TEST_GUILESS_MAIN(TestDriverQuirks)
#include "tst_driverquirks.moc"
