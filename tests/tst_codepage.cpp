// Text between the system code page (UTF-8) and the component's UTF-16.

#include <QTest>

#include "CodePage.h"
#include "ComError.h"
#include "CString.h"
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

// The list is filled through one string: each text replaces the last whole, longer or shorter.
void TestCodePage::stringUsedAgainHoldsOnlyTheLastText()
{
    CString text;
    text = std::u16string_view(u"中文标题，内容与作者");
    QCOMPARE(text.str(), std::string("中文标题，内容与作者"));
    text = std::u16string_view(u"ab");
    QCOMPARE(text.str(), std::string("ab"));
    text = std::u16string_view(u"x中");
    QCOMPARE(text.str(), std::string("x中"));
    text = std::u16string_view(u"😀 and 中");
    QCOMPARE(text.str(), std::string("😀 and 中"));
    text = std::u16string_view();
    QCOMPARE(text.str(), std::string());
    QCOMPARE(text.GetLength(), 0);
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

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
