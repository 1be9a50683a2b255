// Text between the system code page (UTF-8) and the component's UTF-16.

#include <QTest>

#include "CodePage.h"
#include "ComError.h"
#include "CString.h"
#include "TestRun.h"
#include "Variant.h"

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void loneSurrogateBecomesReplacement();
    void stringUsedAgainHoldsOnlyTheLastText();
    void malformedUtf8IsRefused_data();
    void malformedUtf8IsRefused();
    void wellFormednessAnywhereInALongText_data();
    void wellFormednessAnywhereInALongText();
    void utf16LengthCountsUnits();
};

void TestCodePage::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("ascii shorter than a block") << "abc";
    QTest::newRow("ascii of whole blocks") << "0123456789abcdef";
    QTest::newRow("chinese after seven ascii") << "1234567中文";
    QTest::newRow("chinese after eight ascii") << "12345678中文";
    QTest::newRow("chinese after nine ascii") << "123456789中文";
    QTest::newRow("ascii after chinese") << "中文 and more ascii text";
    QTest::newRow("two-byte characters") << "café, naïve, Ελληνικά";
    QTest::newRow("outside the BMP") << QString::fromUtf8("𠀀 😀 and 中");
}

void TestCodePage::roundTrip()
{
    QFETCH(QString, text);
    const std::string utf8 = text.toStdString();
    const std::u16string wide = MultiByteToWide(utf8).value();
    QCOMPARE(QString::fromStdU16String(wide), text);
    QCOMPARE(WideToMultiByte(wide), utf8);
}

void TestCodePage::loneSurrogateBecomesReplacement()
{
    const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    QCOMPARE(WideToMultiByte(lone), std::string("a\xEF\xBF\xBD"
                                                "b\xEF\xBF\xBD"));
}

// Wide texts are turned into UTF-8 through one string, and the list is filled through one
// CString: each text replaces the last whole, longer or shorter.
void TestCodePage::stringUsedAgainHoldsOnlyTheLastText()
{
    const std::u16string_view wide[] = {u"中文标题，内容与作者", u"ab", u"x中", u"😀 and 中", u""};
    const std::string narrow[] = {"中文标题，内容与作者", "ab", "x中", "😀 and 中", ""};
    std::string converted;
    CString text;
    for (std::size_t i = 0; i < std::size(wide); ++i) {
        WideToMultiByte(wide[i], converted);
        QCOMPARE(converted, narrow[i]);
        text.SetString(narrow[i].data(), static_cast<int>(narrow[i].size()));
        QCOMPARE(text.str(), narrow[i]);
        QCOMPARE(text.GetLength(), static_cast<int>(narrow[i].size()));
    }
}

void TestCodePage::malformedUtf8IsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("code page 936") << QByteArray("\xB7\xFE\xCE\xF1");
    QTest::newRow("cut character") << QByteArray("\xE4\xB8");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
}

void TestCodePage::malformedUtf8IsRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!MultiByteToWide(bytes.toStdString()).has_value());
    // The component refuses such text as an invalid argument of the call given it.
    try {
        _bstr_t text(bytes.constData());
        QFAIL("malformed UTF-8 was taken");
    } catch (const _com_error& error) {
        QCOMPARE(error.Error(), E_INVALIDARG);
    }
}

void TestCodePage::wellFormednessAnywhereInALongText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("wellFormed");
    QTest::newRow("nothing") << QByteArray() << true;
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << true;
    QTest::newRow("three bytes") << QByteArray("\xE4\xB8\xAD") << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("lowest of three bytes") << QByteArray("\xE0\xA0\x80") << true;
    QTest::newRow("highest before the surrogates") << QByteArray("\xED\x9F\xBF") << true;
    QTest::newRow("lowest of four bytes") << QByteArray("\xF0\x90\x80\x80") << true;
    QTest::newRow("highest character") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("continuation alone") << QByteArray("\x80") << false;
    QTest::newRow("first byte before another") << QByteArray("\xE4\xE4\xB8\xAD") << false;
    QTest::newRow("first byte before ASCII") << QByteArray("\xC3"
                                                           "a")
                                             << false;
    QTest::newRow("a continuation too many") << QByteArray("\xE4\xB8\xAD\x80") << false;
    QTest::newRow("overlong of two") << QByteArray("\xC1\xBF") << false;
    QTest::newRow("overlong of three") << QByteArray("\xE0\x9F\xBF") << false;
    QTest::newRow("overlong of four") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("first byte beyond F4") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("byte FF") << QByteArray("\xFF") << false;
    QTest::newRow("cut of three") << QByteArray("\xE4\xB8") << false;
    QTest::newRow("cut of four") << QByteArray("\xF0\x9F\x98") << false;
}

// The bytes at every place of a text of Chinese longer than the 32 bytes looked at together,
// with Chinese after them or at its end: across the edges of those blocks too.
void TestCodePage::wellFormednessAnywhereInALongText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, wellFormed);
    const QByteArray chinese = QString(40, QChar(0x6587)).toUtf8();
    for (int place = 0; place <= 70; ++place) {
        // Whole characters, and one or two ASCII ones to reach the places between.
        const QByteArray before = chinese.left(place / 3 * 3) + QByteArray(place % 3, 'a');
        for (const bool atEnd : {false, true}) {
            const QByteArray text = before + bytes + (atEnd ? QByteArray() : chinese);
            QVERIFY2(IsWellFormedUtf8(text.toStdString()) == wellFormed,
                     qPrintable(QString("at %1%2").arg(place).arg(atEnd ? ", at the end" : "")));
        }
    }
}

void TestCodePage::utf16LengthCountsUnits()
{
    QCOMPARE(Utf16Length(""), std::size_t(0));
    QCOMPARE(Utf16Length("abc"), std::size_t(3));
    QCOMPARE(Utf16Length("caf\xC3\xA9"), std::size_t(4));
    QCOMPARE(Utf16Length("\xE4\xB8\xAD\xE6\x96\x87"), std::size_t(2));
    QCOMPARE(Utf16Length("\xF0\x9F\x98\x80x"), std::size_t(3));
}

QUILLORY_TEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
