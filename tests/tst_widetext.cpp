// A driver's wide text turned into UTF-8 in room of the caller's: every kind of character
// byte for byte, and nothing for a text that UTF-8 cannot hold as it came.

#include <optional>
#include <string>

#include <QTest>

#include "CodePage.h"
#include "TestRun.h"

namespace {

std::optional<std::string> narrowed(const std::u16string& wide)
{
    std::string room(wide.size() * 3, '\x7F');
    const std::optional<std::size_t> bytes = WideToMultiByte(wide, room.data());
    if (!bytes)
        return std::nullopt;
    return room.substr(0, *bytes);
}

} // namespace

class TestWideText : public QObject
{
    Q_OBJECT

private slots:
    void charactersOfEveryLength_data();
    void charactersOfEveryLength();
    void loneSurrogatesGiveNothing_data();
    void loneSurrogatesGiveNothing();
};

void TestWideText::charactersOfEveryLength_data()
{
    QTest::addColumn<QString>("wide");
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ASCII longer than the vector steps")
        << "Lorem ipsum dolor sit" << QByteArray("Lorem ipsum dolor sit");
    QTest::newRow("two bytes after ASCII")
        << QString::fromUtf16(u"abc\u00E9\u07FF") << QByteArray("abc\xC3\xA9\xDF\xBF");
    QTest::newRow("three bytes, at both ends of their range")
        << QString::fromUtf16(u"\u0800\u9759\uD7FF\uE000\uFFFF")
        << QByteArray("\xE0\xA0\x80\xE9\x9D\x99\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF");
    QTest::newRow("a pair of surrogates between others")
        << QString::fromUtf16(u"\u9759\U0001F600x\U00010000\U0010FFFF")
        << QByteArray("\xE9\x9D\x99\xF0\x9F\x98\x80x\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    QTest::newRow("ASCII after other characters") << QString::fromUtf16(u"\u00E9abc")
                                                  << QByteArray("\xC3\xA9"
                                                                "abc");
}

void TestWideText::charactersOfEveryLength()
{
    QFETCH(QString, wide);
    QFETCH(QByteArray, utf8);
    QCOMPARE(narrowed(wide.toStdU16String()), utf8.toStdString());
}

void TestWideText::loneSurrogatesGiveNothing_data()
{
    QTest::addColumn<QString>("wide");
    QTest::newRow("a high surrogate at the end") << QString::fromUtf16(u"abc\xD83D");
    QTest::newRow("a high surrogate before another character")
        << QString::fromUtf16(u"\xD83Dx\u9759");
    QTest::newRow("a low surrogate alone") << QString::fromUtf16(u"\u9759\xDE00");
    QTest::newRow("two high surrogates") << QString::fromUtf16(u"\xD83D\xD83D");
}

void TestWideText::loneSurrogatesGiveNothing()
{
    QFETCH(QString, wide);
    QCOMPARE(narrowed(wide.toStdU16String()), std::nullopt);
}

QUILLORY_TEST_MAIN(TestWideText)
#include "tst_widetext.moc"
