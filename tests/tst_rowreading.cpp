// How the component reads a result's values, on every engine: a text of about the length that
// a bound column holds comes whole into the article list, and a value that a caller holds keeps
// its text while the recordset goes on to the next rows.

#include <QTest>

#include "ArticleWindowFixture.h"
#include "ScratchDatabase.h"
#include "TestRun.h"

namespace {

std::string repeated(const char* text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

_RecordsetPtr openOn(_RecordsetPtr& recordset, _ConnectionPtr& connection, const char* statement)
{
    recordset->Close();
    recordset->Open({_bstr_t(statement), {}}, connection.GetInterfacePtr(), adOpenKeyset,
                    adLockOptimistic, adCmdText);
    return recordset;
}

} // namespace

class TestRowReading : public QObject
{
    Q_OBJECT

private slots:
    void contentAroundTheBoundLengthIsListedWhole_data();
    void contentAroundTheBoundLengthIsListedWhole();
    void heldValueKeepsItsTextThroughTheNextRows_data();
    void heldValueKeepsItsTextThroughTheNextRows();
    void heldValueKeepsItsTextThroughTheNextResult();
};

// A bound text column holds 1,024 units (bytes of UTF-8, or UTF-16 units) and its NUL; one
// unit more, and the driver cuts the text there, and it is read again whole.
void TestRowReading::contentAroundTheBoundLengthIsListedWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("1,024 letters, what the buffer holds") << QByteArray(1024, 'x');
    QTest::newRow("1,025 letters, one more") << QByteArray(1025, 'x');
    QTest::newRow("1,026 letters, two more") << QByteArray(1026, 'x');
    QTest::newRow("1,025 bytes of UTF-8 ending in a Chinese character")
        << QByteArray::fromStdString("xx" + repeated("文", 341));
}

void TestRowReading::contentAroundTheBoundLengthIsListedWhole()
{
    QFETCH(QByteArray, content);
    ArticleWindowFixture fixture;
    const int category = fixture.db().addCategory("c");
    fixture.db().addArticle("before", "b", "a", category);
    fixture.db().addArticle("t", CString(content.toStdString()), "a", category);
    fixture.db().addArticle("after", "b", "a", category);
    fixture.connect();
    fixture.open();
    QCOMPARE(fixture.boxes().takeLines(), QStringList());

    const auto rows = fixture.rows();
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows.at(1).at(2).size(), std::size_t(content.size()));
    QCOMPARE(QByteArray::fromStdString(rows.at(1).at(2)), content);
    QCOMPARE(rows.at(2).at(1), std::string("after"));
}

// The recordset's texts stand in a buffer shared with the values handed out: the next rows
// must not be read into it while one of them still stands there. The component reads 256
// rows at a time, so the walk reads a second block, and asking the count reads the rest.
void TestRowReading::heldValueKeepsItsTextThroughTheNextRows_data()
{
    QTest::addColumn<bool>("countAsked");
    QTest::newRow("walked into the next block") << false;
    QTest::newRow("the rest read for the count") << true;
}

void TestRowReading::heldValueKeepsItsTextThroughTheNextRows()
{
    QFETCH(bool, countAsked);
    ScratchDatabase db;
    db.fill("INSERT INTO Category (CategoryName) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
            "SELECT i + 1 FROM n WHERE i < 600) SELECT 'name ' || (1000 + i) FROM n");
    _ConnectionPtr connection = OpenConnection(db.connectionString());
    _RecordsetPtr recordset =
        OpenRecordset(connection, "SELECT CategoryName FROM Category ORDER BY ID");

    recordset->MoveNext();
    const _bstr_t held = recordset->GetFields()->GetItem(0)->GetValue();
    if (countAsked)
        QCOMPARE(recordset->GetRecordCount(), 600L);
    for (int row = 1; row < 300; ++row)
        recordset->MoveNext();
    const _bstr_t later = recordset->GetFields()->GetItem(0)->GetValue();

    QCOMPARE(QString::fromStdString(CString(later).str()), QString("name 1301"));
    QCOMPARE(QString::fromStdString(CString(held).str()), QString("name 1002"));
}

// And so through the next result on the same recordset.
void TestRowReading::heldValueKeepsItsTextThroughTheNextResult()
{
    ScratchDatabase db;
    QCOMPARE(db.addCategory("first"), 1);
    QCOMPARE(db.addCategory("other"), 2);
    _ConnectionPtr connection = OpenConnection(db.connectionString());
    _RecordsetPtr recordset;
    recordset.CreateInstance(CLSID_Recordset);

    openOn(recordset, connection, "SELECT CategoryName FROM Category WHERE ID = 1");
    const _bstr_t held = recordset->GetFields()->GetItem(0)->GetValue();
    openOn(recordset, connection, "SELECT CategoryName FROM Category WHERE ID = 2");
    const _bstr_t next = recordset->GetFields()->GetItem(0)->GetValue();

    QCOMPARE(QString::fromStdString(CString(next).str()), QString("other"));
    QCOMPARE(QString::fromStdString(CString(held).str()), QString("first"));
}

QUILLORY_TEST_MAIN(TestRowReading)
#include "tst_rowreading.moc"
