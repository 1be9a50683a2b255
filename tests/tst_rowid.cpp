// Reading a row's ID back from its text.

#include <cmath>
#include <limits>

#include <QTest>

#include "DecimalCommaLocale.h"
#include "RowId.h"
#include "TestRun.h"

class TestRowId : public QObject
{
    Q_OBJECT

private slots:
    void rowId_data();
    void rowId();
    void decimalPointIgnoresLocale_data();
    void decimalPointIgnoresLocale();
    void truncation_data();
    void truncation();
};

void TestRowId::rowId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("digits") << "25" << 25.0;
    QTest::newRow("leading blanks") << "  25" << 25.0;
    QTest::newRow("leading tab and newline") << "\t\n25" << 25.0;
    QTest::newRow("trailing letters") << "25abc" << 25.0;
    QTest::newRow("letters alone") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("sign, fraction and exponent") << "-3.5e2" << -350.0;
    QTest::newRow("exponent alone") << "1E3" << 1000.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("fraction without integer part") << ".5" << 0.5;
    QTest::newRow("exponent without digits stops before it") << "1e" << 1.0;
    QTest::newRow("exponent sign without digits") << "4e+" << 4.0;
    QTest::newRow("hexadecimal is not read") << "0x1A" << 0.0;
    QTest::newRow("infinity is not read") << "inf" << 0.0;
    QTest::newRow("not-a-number is not read") << "nan" << 0.0;
    QTest::newRow("lone sign") << "-" << 0.0;
    QTest::newRow("comma is no decimal point") << "2,5" << 2.0;
    QTest::newRow("underflow") << "1e-400" << 0.0;
}

void TestRowId::rowId()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(RowIdFromText(CString(text.toStdString())), value);
}

void TestRowId::decimalPointIgnoresLocale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("full stop") << "2.5" << 2.5;
    QTest::newRow("comma is no decimal point") << "2,5" << 2.0;
    QTest::newRow("exponent") << "1E3" << 1000.0;
    QTest::newRow("sign, fraction and exponent") << "-3.5e2" << -350.0;
}

void TestRowId::decimalPointIgnoresLocale()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const DecimalCommaLocale locale;
    QVERIFY2(locale.active(), "the locale de_DE.UTF-8 is missing: run scripts/setup --tests");
    QCOMPARE(RowIdFromText(CString(text.toStdString())), value);
}

void TestRowId::truncation_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("integer");
    QTest::newRow("positive fraction") << 7.9 << 7;
    QTest::newRow("negative fraction") << -7.9 << -7;
    QTest::newRow("largest") << 2147483647.0 << 2147483647;
    QTest::newRow("too large") << 3e9 << std::numeric_limits<int>::min();
    QTest::newRow("not a number") << std::nan("") << std::numeric_limits<int>::min();
}

void TestRowId::truncation()
{
    QFETCH(double, value);
    QFETCH(int, integer);
    QCOMPARE(TruncateToInt32(value), integer);
}

QUILLORY_TEST_GUILESS_MAIN(TestRowId)
#include "tst_rowid.moc"
