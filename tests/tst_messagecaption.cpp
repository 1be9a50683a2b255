// The message boxes are wide enough for the window manager to show their captions whole, with
// the title bar's icon and buttons beside them, at every scale; never wider than the screen.
// CTest runs this program at scale 1 and at scale 2 (QT_SCALE_FACTOR).

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "MessageBox.h"
#include "TestRun.h"
#include "WinApp.h"

namespace {

struct ShownWidth
{
    int box = 0;
    int caption = 0;
    int captionHeight = 0;
    int screen = 0;
};

// Notes the widths once the box is shown, then closes it; a box that does not come is noted
// as none, and the test fails on it.
void noteWidthsAndClose(ShownWidth& shown)
{
    QTimer::singleShot(0, [&shown] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()),
                                 5000);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const QFontMetrics title(QApplication::font("QTitleBar"));
        shown.box = box->frameGeometry().width();
        shown.caption = title.horizontalAdvance(box->windowTitle());
        shown.captionHeight = title.height();
        shown.screen = box->screen()->availableGeometry().width();
        box->done(0);
    });
}

} // namespace

class TestMessageCaption : public QObject
{
    Q_OBJECT

private slots:
    void captionShowsWhole_data();
    void captionShowsWhole();
    void captionWiderThanTheScreen();
    void captionInTheTitleFont();
};

void TestMessageCaption::captionShowsWhole_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("start-up failure") << "数据库连接失败"
                                      << "请检查系统配置信息";
    QTest::newRow("application box, the program's name") << "Quillory"
                                                         << "操作失败";
    QTest::newRow("a caption longer than its text") << "数据库连接失败, 请检查系统配置信息"
                                                    << "x";
}

void TestMessageCaption::captionShowsWhole()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    ShownWidth shown;
    noteWidthsAndClose(shown);
    MessageBoxA(nullptr, text.toUtf8().constData(), caption.toUtf8().constData(), MB_OK);

    QVERIFY(shown.caption > 0);
    // The caption, the window's icon and three buttons, each a square at least half again as
    // high as the caption's line.
    QVERIFY2(shown.box >= shown.caption + 6 * shown.captionHeight,
             qPrintable(QString("%1 wide for a caption of %2").arg(shown.box).arg(shown.caption)));
    QVERIFY(shown.box <= shown.screen);
}

void TestMessageCaption::captionWiderThanTheScreen()
{
    const QByteArray caption = QString("数据库连接失败").repeated(60).toUtf8();
    ShownWidth shown;
    noteWidthsAndClose(shown);
    MessageBoxA(nullptr, "请检查系统配置信息", caption.constData(), MB_OK);

    QVERIFY(shown.caption > shown.screen);
    QCOMPARE(shown.box, shown.screen);
}

// A desktop whose title bars use a larger font than the windows: the box is as wide as the
// caption in that font, which the application's font alone would not make it.
void TestMessageCaption::captionInTheTitleFont()
{
    const QFont application = QApplication::font();
    QFont large = application;
    large.setPointSizeF(application.pointSizeF() * 3);
    QApplication::setFont(large, "QTitleBar");
    const QString caption = "数据库连接失败";
    const QFontMetrics inLarge(large);
    const QFontMetrics inApplication(application);
    // The caption in the title font, and beside it room for the window's icon and three
    // buttons, each at least as wide as a line of the application's font is high: far more
    // than the caption in the application's font with that room.
    const int room = 4 * inApplication.height();
    const int needed = inLarge.horizontalAdvance(caption) + room;
    QVERIFY(needed > inApplication.horizontalAdvance(caption) + 3 * room);

    ShownWidth shown;
    noteWidthsAndClose(shown);
    MessageBoxA(nullptr, "x", caption.toUtf8().constData(), MB_OK);
    QApplication::setFont(application, "QTitleBar");

    QVERIFY2(shown.box >= needed,
             qPrintable(QString("%1 wide, %2 needed").arg(shown.box).arg(needed)));
}

QUILLORY_TEST_MAIN(TestMessageCaption)
#include "tst_messagecaption.moc"
