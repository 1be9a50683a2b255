// The database access component against a real driver: what the program relies on.

#include <optional>

#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>

#include "Ado.h"
#include "AdoErrors.h"
#include "DecimalCommaLocale.h"
#include "EngineFacts.h"
#include "ErrorOf.h"
#include "Listener.h"
#include "ScratchDatabase.h"
#include "SettingsFile.h"
#include "TestRun.h"

namespace {

CString text(const _RecordsetPtr& recordset, long column)
{
    return _bstr_t(recordset->GetFields()->GetItem(column)->GetValue());
}

// A table of two whole numbers, 32 and 64 bits wide, and four floating-point numbers.
QString numbersTable()
{
    const EngineFacts& engine = ThisEngine();
    return QString("CREATE TABLE Numbers (Small %1, Big %2, Tenth %3, Large %3, Seven %3, "
                   "Fraction %3)")
        .arg(engine.int32Type, engine.int64Type, engine.doubleType);
}

} // namespace

class TestComponent : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void creation();
    void emptyPointerRaisesEPointer();
    void closeOnClosedRecordsetChangesNothing();
    void secondOpenOfAnOpenRecordsetIsRefused();
    void emptyResultIsAtEndAtOnce();
    void recordCountCountsRows();
    void rowsBeyondOneBlockComeInOrder_data();
    void rowsBeyondOneBlockComeInOrder();
    void failureWhileReadingKeepsTheRowsBefore();
    void valuesConvertToText_data();
    void valuesConvertToText();
    void nullValueRaises();
    void valuesOutliveTheirResult();
    void refusedStatementRaisesWithSqlState();
    void dataChangingStatementTakesEffectAndLeavesClosed();
    void boundValuesComeBackUnchanged_data();
    void boundValuesComeBackUnchanged();
    void timeoutsHaveTheComponentDefaults();
    void connectionTimeoutHoldsAgainstSilentPeer();
    void punctuationInThePasswordReachesTheServer_data();
    void punctuationInThePasswordReachesTheServer();

private:
    std::unique_ptr<ScratchDatabase> m_db;
    _ConnectionPtr m_connection;
};

void TestComponent::init()
{
    AfxOleInit();
    m_db = std::make_unique<ScratchDatabase>();
    m_connection = OpenConnection(m_db->connectionString());
}

void TestComponent::cleanup()
{
    m_connection.Release();
    m_db.reset();
}

void TestComponent::creation()
{
    _CommandPtr command;
    QCOMPARE(command.CreateInstance("ADODB.Command"), S_OK);
    QVERIFY(bool(command));
    QCOMPARE(command.CreateInstance("ADODB.NoSuchThing"), REGDB_E_CLASSNOTREG);
    QVERIFY(!command);

    CoUninitialize();
    _ConnectionPtr connection;
    QCOMPARE(connection.CreateInstance(CLSID_Connection), CO_E_NOTINITIALIZED);
    QVERIFY(!connection);
    AfxOleInit();
    QCOMPARE(connection.CreateInstance(CLSID_Connection), S_OK);
    QCOMPARE(connection->GetState(), long(adStateClosed));
    QCOMPARE(m_connection->GetState(), long(adStateOpen));
}

void TestComponent::emptyPointerRaisesEPointer()
{
    _RecordsetPtr empty;
    QCOMPARE(ErrorOf([&] { empty->Close(); }), E_POINTER);
    _ConnectionPtr none;
    QCOMPARE(ErrorOf([&] { none->PutConnectionString("x"); }), E_POINTER);
}

void TestComponent::closeOnClosedRecordsetChangesNothing()
{
    _RecordsetPtr recordset;
    recordset.CreateInstance(CLSID_Recordset);
    recordset->Close();
    recordset->Close();
    QCOMPARE(recordset->GetState(), long(adStateClosed));

    m_db->addCategory("kept");
    recordset = OpenRecordset(m_connection, "SELECT CategoryName FROM Category");
    recordset->Close();
    QCOMPARE(recordset->GetState(), long(adStateClosed));
    QVERIFY(FAILED(ErrorOf([&] { recordset->GetadoEOF(); })));
}

// As ADO refuses it: an open recordset must be closed before it runs another statement, and
// the refused Open leaves it on the rows it had.
void TestComponent::secondOpenOfAnOpenRecordsetIsRefused()
{
    for (const char* name : {"first", "second"})
        m_db->addCategory(name);
    const _RecordsetPtr recordset =
        OpenRecordset(m_connection, "SELECT CategoryName FROM Category ORDER BY ID");
    QCOMPARE(ErrorOf([&] {
                 recordset->Open(
                     {_bstr_t("INSERT INTO Category (CategoryName) VALUES ('third')"), {}},
                     m_connection.GetInterfacePtr(), adOpenKeyset, adLockOptimistic, adCmdText);
             }),
             adErrObjectOpen);

    QCOMPARE(recordset->GetState(), long(adStateOpen));
    QCOMPARE(text(recordset, 0).str(), std::string("first"));
    recordset->MoveNext();
    QCOMPARE(text(recordset, 0).str(), std::string("second"));
    QCOMPARE(m_db->query("SELECT COUNT(*) FROM Category").at(0).at(0).str(), std::string("2"));
}

void TestComponent::emptyResultIsAtEndAtOnce()
{
    const _RecordsetPtr recordset = OpenRecordset(m_connection, "SELECT ID FROM Category");
    QCOMPARE(recordset->GetState(), long(adStateOpen));
    QVERIFY(recordset->GetadoEOF());
    QCOMPARE(recordset->GetRecordCount(), 0L);
}

void TestComponent::recordCountCountsRows()
{
    for (const char* name : {"b", "a", "c"})
        m_db->addCategory(name);
    const _RecordsetPtr recordset =
        OpenRecordset(m_connection, "SELECT CategoryName FROM Category WHERE CategoryName <> ?",
                      {_variant_t("c")});
    QCOMPARE(recordset->GetRecordCount(), 2L);
    QStringList names;
    for (; !recordset->GetadoEOF(); recordset->MoveNext()) {
        names << QString::fromStdString(text(recordset, 0).str());
        // Moving on counts no row less.
        QCOMPARE(recordset->GetRecordCount(), 2L);
    }
    QCOMPARE(names.size(), 2);
    QCOMPARE(recordset->GetRecordCount(), 2L);
    QVERIFY(FAILED(ErrorOf([&] { recordset->MoveNext(); })));
}

void TestComponent::rowsBeyondOneBlockComeInOrder_data()
{
    QTest::addColumn<int>("countAskedAt");
    QTest::newRow("count never asked") << -1;
    QTest::newRow("count asked on the first row") << 0;
    QTest::newRow("count asked in the second block") << 300;
    QTest::newRow("count asked on the last row") << 599;
}

// Far more rows than the component reads at a time: every row once, in the query's order,
// whenever their count is asked.
void TestComponent::rowsBeyondOneBlockComeInOrder()
{
    QFETCH(int, countAskedAt);
    m_db->fill("INSERT INTO Category (CategoryName) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
               "SELECT i + 1 FROM n WHERE i < 600) SELECT 'category ' || i FROM n");
    const _RecordsetPtr recordset =
        OpenRecordset(m_connection, "SELECT CategoryName FROM Category ORDER BY ID");
    QStringList names;
    for (; !recordset->GetadoEOF(); recordset->MoveNext()) {
        if (names.size() == countAskedAt)
            QCOMPARE(recordset->GetRecordCount(), 600L);
        names << QString::fromStdString(text(recordset, 0).str());
    }
    QStringList expected;
    for (int i = 1; i <= 600; ++i)
        expected << QString("category %1").arg(i);
    QCOMPARE(names, expected);
    QCOMPARE(recordset->GetRecordCount(), 600L);
}

// A value the engine refuses to compute, in the second block of rows: the rows before it are
// read, and the failure ends the result.
void TestComponent::failureWhileReadingKeepsTheRowsBefore()
{
    if (ThisEngine().readsResultsWhole)
        QSKIP("the PostgreSQL driver reads a result whole as the statement runs: a failure fails "
              "Open");
    if (ThisEngine().tdsTestServer)
        QSKIP("the TDS test server computes a whole result before it sends any of it; a result "
              "that fails on its way is the connection ended mid-result, in tst_articlewindow");
    m_db->fill("INSERT INTO Category (CategoryName) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
               "SELECT i + 1 FROM n WHERE i < 600) SELECT 'category ' || i FROM n");
    const char* failing = "SELECT CASE WHEN ID = 500 THEN abs(-9223372036854775807 - 1) ELSE ID "
                          "END FROM Category ORDER BY ID";
    const _RecordsetPtr recordset = OpenRecordset(m_connection, failing);
    int rows = 0;
    HRESULT failure = S_OK;
    while (!recordset->GetadoEOF() && failure == S_OK) {
        ++rows;
        failure = ErrorOf([&] { recordset->MoveNext(); });
    }
    QCOMPARE(rows, 256);
    QVERIFY(FAILED(failure));
    QVERIFY(recordset->GetadoEOF());
    QCOMPARE(recordset->GetState(), long(adStateOpen));
}

void TestComponent::valuesConvertToText_data()
{
    QTest::addColumn<bool>("decimalComma");
    QTest::newRow("C locale") << false;
    QTest::newRow("locale with a decimal comma") << true;
}

void TestComponent::valuesConvertToText()
{
    QFETCH(bool, decimalComma);
    std::optional<DecimalCommaLocale> locale;
    if (decimalComma) {
        locale.emplace();
        QVERIFY2(locale->active(), "the locale de_DE.UTF-8 is missing: run scripts/setup --tests");
    }
    const int id = m_db->addCategory("");
    m_db->execute(numbersTable().toStdString().c_str());
    m_db->execute(
        "INSERT INTO Numbers VALUES (-42, 9000000000, 0.1, 2.5e20, 1234567.0, 1234567.25)");
    const _RecordsetPtr recordset =
        OpenRecordset(m_connection, "SELECT ID, CategoryName, Small, Big, Tenth, Large, Seven, "
                                    "Fraction FROM Category, Numbers");
    QCOMPARE(text(recordset, 0).str(), std::to_string(id));
    QCOMPARE(recordset->GetFields()->GetItem(1)->GetValue().vt(), VT_BSTR);
    QCOMPARE(text(recordset, 1).str(), std::string(""));
    QCOMPARE(text(recordset, 2).str(), std::string("-42"));
    QCOMPARE(text(recordset, 3).str(), std::string("9000000000"));
    QCOMPARE(text(recordset, 4).str(), std::string("0.1"));
    QCOMPARE(text(recordset, 5).str(), std::string("2.5E+20"));
    QCOMPARE(text(recordset, 6).str(), std::string("1234567"));
    QCOMPARE(text(recordset, 7).str(), std::string("1234567.25"));
    QCOMPARE(CString(_bstr_t(_variant_t())).str(), std::string(""));
    QCOMPARE(CString(VariantChangeTypeToText(_variant_t(1234567.0)).text()).str(),
             std::string("1234567"));
    QCOMPARE(CString(VariantChangeTypeToText(_variant_t(-0.5)).text()).str(), std::string("-0.5"));
    QCOMPARE(CString(VariantChangeTypeToText(_variant_t(123456789012345.0)).text()).str(),
             std::string("123456789012345"));
}

void TestComponent::nullValueRaises()
{
    m_db->addCategory("x");
    const _RecordsetPtr recordset =
        OpenRecordset(m_connection, "SELECT NULL, CategoryName FROM Category");
    QCOMPARE(recordset->GetFields()->GetItem(0)->GetValue().vt(), VT_NULL);
    QCOMPARE(ErrorOf([&] { text(recordset, 0); }), DISP_E_TYPEMISMATCH);
    QCOMPARE(text(recordset, 1).str(), std::string("x"));
}

void TestComponent::valuesOutliveTheirResult()
{
    m_db->addCategory("first result");
    _RecordsetPtr recordset = OpenRecordset(m_connection, "SELECT CategoryName FROM Category");
    const _variant_t kept = recordset->GetFields()->GetItem(0)->GetValue();
    recordset->Close();
    m_db->execute("UPDATE Category SET CategoryName = ?", {"second, longer result"});
    recordset->Open({"SELECT CategoryName FROM Category", {}}, m_connection.GetInterfacePtr(),
                    adOpenKeyset, adLockOptimistic, adCmdText);
    QCOMPARE(text(recordset, 0).str(), std::string("second, longer result"));
    QCOMPARE(CString(_bstr_t(kept)).str(), std::string("first result"));
    recordset.Release();
    QCOMPARE(CString(_bstr_t(kept)).str(), std::string("first result"));
}

void TestComponent::refusedStatementRaisesWithSqlState()
{
    try {
        OpenRecordset(m_connection, "SELECT * FROM NoSuchTable");
        QFAIL("the statement was not refused");
    } catch (const _com_error& error) {
        QVERIFY(FAILED(error.Error()));
        QVERIFY(!error.Records().empty());
        const ErrorRecord& record = error.Records().front();
        QCOMPARE(record.sqlState.size(), std::size_t(5));
        QVERIFY(!record.message.empty());
        if (const char* state = ThisEngine().missingTableState)
            QVERIFY(error.HasState(state));
    }
    // The reference to Category is kept: a missing category is refused.
    const HRESULT refused = ErrorOf([&] {
        OpenRecordset(m_connection,
                      "INSERT INTO Article (Title, Body, Author, CategoryId) VALUES (?, ?, ?, ?)",
                      {"t", "b", "a", _variant_t(-1)});
    });
    QVERIFY(FAILED(refused));
    QVERIFY(m_db->query("SELECT ID FROM Article").empty());
}

void TestComponent::dataChangingStatementTakesEffectAndLeavesClosed()
{
    const _RecordsetPtr recordset =
        OpenRecordset(m_connection, "INSERT INTO Category (CategoryName) VALUES (?)", {"新类别"});
    QCOMPARE(recordset->GetState(), long(adStateClosed));
    // Another connection sees it at once: nothing waits for a commit.
    ScratchDatabase& db = *m_db;
    QCOMPARE(db.query("SELECT CategoryName FROM Category").at(0).at(0).str(),
             std::string("新类别"));
    const _RecordsetPtr none =
        OpenRecordset(m_connection, "DELETE FROM Category WHERE ID = ?", {-12345.0});
    QCOMPARE(none->GetState(), long(adStateClosed));
}

void TestComponent::boundValuesComeBackUnchanged_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophes") << "O'Brien's ''book''";
    QTest::newRow("percent and underscore") << "100% _done_";
    QTest::newRow("quotes and backslash") << "\"quoted\" \\ `ticks`";
    QTest::newRow("semicolons and SQL") << "x'; DROP TABLE Article; --";
    QTest::newRow("chinese") << "中文标题，内容与作者";
    QTest::newRow("outside the BMP") << QString::fromUtf8("emoji 😀 and 𠀀");
    QTest::newRow("empty") << "";
    QTest::newRow("1 MB") << QString(1 << 20, QChar('m'));
    QTest::newRow("1 MB of chinese") << QString((1 << 20) / 3, QChar(0x6587));
}

void TestComponent::boundValuesComeBackUnchanged()
{
    QFETCH(QString, value);
    const int category = m_db->addCategory("c");
    const CString bound(value.toStdString());
    const CString shortText(value.left(50).toStdString());
    OpenRecordset(m_connection,
                  "INSERT INTO Article (Title, Body, Author, CategoryId) VALUES (?, ?, ?, ?)",
                  {shortText, bound, shortText, category});
    const _RecordsetPtr recordset = OpenRecordset(
        m_connection, "SELECT Title, Body, Author FROM Article WHERE Body = ?", {bound});
    QCOMPARE(recordset->GetRecordCount(), 1L);
    QCOMPARE(QString::fromStdString(text(recordset, 1).str()), value);
    QCOMPARE(QString::fromStdString(text(recordset, 0).str()), value.left(50));
}

void TestComponent::timeoutsHaveTheComponentDefaults()
{
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    QCOMPARE(connection->GetConnectionTimeout(), 15L);
    QCOMPARE(connection->GetCommandTimeout(), 30L);
}

void TestComponent::connectionTimeoutHoldsAgainstSilentPeer()
{
    if (ThisEngine().file)
        QSKIP("the SQLite driver opens a file");
    if (ThisEngine().tdsTestServer)
        QSKIP("FreeTDS's login time-out is tried in tst_sqlserverlogin");
    Listener silent(0, Listener::Behaviour::StaySilent);
    QVERIFY(silent.listening());
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionTimeout(2);
    connection->PutConnectionString(
        _bstr_t(("driver={SQL Server};SERVER=127.0.0.1;Port=" + std::to_string(silent.port()) +
                 ";UID=u;PWD=p;DATABASE=d")
                    .c_str()));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(FAILED(ErrorOf([&] { connection->Open("", "", "", 0); })));
    QCOMPARE(silent.accepted(), 1);
    // Far below the 200 s a driver without a login time-out waits.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(connection->GetState(), long(adStateClosed));
}

void TestComponent::punctuationInThePasswordReachesTheServer_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("braces and a semicolon") << "p}a;s{s";
    QTest::newRow("a doubled closing brace") << "a}}b";
    QTest::newRow("another login after a brace") << "x};UID=postgres;{";
    QTest::newRow("blanks at the edges and equals") << " =pw= ";
}

// The PostgreSQL driver reads braces as the driver manager does: the password, as the
// server checks it, is the one given.
void TestComponent::punctuationInThePasswordReachesTheServer()
{
    if (ThisEngine().file)
        QSKIP("the SQLite driver has no logins");
    if (ThisEngine().tdsTestServer)
        QSKIP(
            "logins through FreeTDS are tried in tst_sqlserverlogin, on servers with those logins");
    QFETCH(QString, password);
    const std::string role = "quillory_test_login_" + std::to_string(getpid());
    m_db->execute(("DROP ROLE IF EXISTS " + role).c_str());
    m_db->execute(
        ("CREATE ROLE " + role + " LOGIN PASSWORD '" + password.toStdString() + "'").c_str());
    {
        _ConnectionPtr login = OpenConnection(FormatConnectionString(
            m_db->server, CString(role), CString(password.toStdString()), m_db->database));
        QCOMPARE(text(OpenRecordset(login, "SELECT current_user"), 0).str(), role);
    }
    m_db->execute(("DROP ROLE " + role).c_str());
}

QUILLORY_TEST_GUILESS_MAIN(TestComponent)
#include "tst_component.moc"
