// What the component adds to a connection string for particular drivers.

#include <QTest>

#include "DriverQuirks.h"

class TestDriverQuirks : public QObject
{
    Q_OBJECT

private slots:
    void adjust_data();
    void adjust();
};

void TestDriverQuirks::adjust_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("added");
    const QString tds = "driver={/usr/lib/odbc/libtdsodbc.so};";
    QTest::newRow("FreeTDS, bare host") << tds + "SERVER=db;UID=sa"
                                        << ";Port=1433;TDS_Version=7.3";
    QTest::newRow("FreeTDS, host and port") << tds + "SERVER=db,1500;UID=sa"
                                            << ";TDS_Version=7.3";
    QTest::newRow("FreeTDS, named instance") << tds + "SERVER=db\\SQLEXPRESS"
                                             << ";TDS_Version=7.3";
    QTest::newRow("FreeTDS, version given") << tds + "SERVER=db,1;TDS_Version=8.0"
                                            << "";
    QTest::newRow("SQLite streams its rows")
        << "driver={/usr/lib/odbc/libsqlite3odbc.so};DATABASE=/tmp/a.db"
        << ";StepAPI=1";
    QTest::newRow("SQLite, set already") << "driver=/x/libsqlite3odbc.so;StepAPI=0"
                                         << "";
    QTest::newRow("PostgreSQL streams its rows")
        << "driver={/usr/lib/odbc/psqlodbcw.so};SERVER=/run;DATABASE=d"
        << ";UseDeclareFetch=1;Fetch=2000";
    QTest::newRow("other drivers are left alone") << "driver={/opt/other.so};SERVER=db"
                                                  << "";
    QTest::newRow("no driver") << "SERVER=db"
                               << "";
}

void TestDriverQuirks::adjust()
{
    QFETCH(QString, given);
    QFETCH(QString, added);
    QCOMPARE(
        QString::fromStdString(AdjustConnectionStringForDriver(SQL_NULL_HENV, given.toStdString())),
        given + added);
}

QTEST_GUILESS_MAIN(TestDriverQuirks)
#include "tst_driverquirks.moc"
