// The message boxes as they reach the screen: captions, icons, Chinese buttons, answers.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "Dialog.h"
#include "MessageBox.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "OverrideCursor.h"
#include "QuilloryDlg.h"
#include "Resource.h"
#include "TestRun.h"
#include "WaitCursor.h"
#include "WinApp.h"

namespace {

class ShownBox
{
public:
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QWidget* parent = nullptr;
    QString overrideCursor;
};

// Waits a bounded time for the box, notes what it shows, and presses the button with the given
// text. A box without that button is closed all the same and fails the test, which so never
// waits for ever on a box that nothing would close.
void pressWhenShown(ShownBox& shown, const QString& button)
{
    QTimer::singleShot(0, [&shown, button] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()),
                                 5000);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        shown.parent = box->parentWidget();
        if (box->defaultButton())
            shown.defaultButton = box->defaultButton()->text();
        shown.overrideCursor = OverrideCursorName();
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* each : box->buttons()) {
            shown.buttons << each->text();
            if (each->text() == button)
                pressed = each;
        }
        if (pressed) {
            pressed->click();
            return;
        }
        box->done(0);
        QFAIL(qPrintable("the box has no button " + button + ", only " + shown.buttons.join(", ")));
    });
}

void pressButton(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* each : box.buttons())
        if (each->text() == text)
            each->click();
}

// Waits for the box to take the focus, then answers it the way given: "enter" or "escape"
// pressed on the focused button, or "close" through the close box. A box that stays open is
// answered with the fallback button, so that the test ends with a wrong answer instead of
// waiting forever.
void answerWhenShown(const QString& how, const QString& fallback)
{
    QTimer::singleShot(0, [how, fallback] {
        QMessageBox* box = nullptr;
        QVERIFY(QTest::qWaitFor([&box] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr;
        }));
        const QPointer<QMessageBox> open(box);
        if (QTest::qWaitForWindowActive(box)) {
            if (how == "close") {
                // What the window system sends when its close box is pressed.
                QCloseEvent event;
                QApplication::sendEvent(box->windowHandle(), &event);
            } else {
                QWidget* focused = box->focusWidget() ? box->focusWidget() : box;
                QTest::keyClick(focused, how == "enter" ? Qt::Key_Return : Qt::Key_Escape);
            }
        }
        if (!QTest::qWaitFor([&open] { return !open || !open->isVisible(); }))
            pressButton(*box, fallback);
    });
}

// Notes where the box stands once it is shown and closes it with Enter; whatever happens, the
// box is closed, so that the test cannot hang on it.
void noteFrameAndClose(QRect& frame)
{
    QTimer::singleShot(0, [&frame] {
        const auto openBox = [] {
            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        };
        if (!QTest::qWaitFor([&] { return openBox() != nullptr; }, 5000))
            return;
        QMessageBox* box = openBox();
        frame = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Return);
        if (openBox() == box)
            box->done(0);
    });
}

// Two windows of classes of their own, so that a box's line tells which one owns it.
class MainWindow : public CDialog
{
public:
    MainWindow() : CDialog(IDD_QUILLORY_DIALOG) {}
};

class EditorWindow : public CDialog
{
public:
    explicit EditorWindow(CWnd* parent) : CDialog(IDD_CATEGORY_DIALOG, parent) {}
};

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void applicationBoxOnScreen();
    void promptBoxOnScreen_data();
    void promptBoxOnScreen();
    void promptBoxKeysAndCloseBox_data();
    void promptBoxKeysAndCloseBox();
    void ownerlessBoxOnScreen();
    void applicationBoxIsOwnedByActiveDialog();
    void boxOverAShownOwnerIsCentredOverIt();
    void boxOfAWindowNotYetShownIsCentredOnTheScreen();
    void boxShowsArrowOverWaitCursor();
};

void TestMessageBox::applicationBoxOnScreen()
{
    CWinApp app;
    ShownBox shown;
    pressWhenShown(shown, "确定");
    QCOMPARE(AfxMessageBox("操作失败"), IDOK);
    QCOMPARE(shown.caption, QString("tst_messagebox"));
    QCOMPARE(shown.text, QString("操作失败"));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QCOMPARE(shown.buttons, QStringList({"确定"}));
}

void TestMessageBox::promptBoxOnScreen_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << "是" << IDYES;
    QTest::newRow("no") << "否" << IDNO;
}

void TestMessageBox::promptBoxOnScreen()
{
    QFETCH(QString, press);
    QFETCH(int, answer);
    CWinApp app;
    CDialog dialog(IDD_CATEGORY_DIALOG);
    dialog.Create();
    ShownBox shown;
    pressWhenShown(shown, press);
    QCOMPARE(dialog.MessageBox("确实要删除数据吗?", "提示", MB_YESNO | MB_ICONINFORMATION), answer);
    QCOMPARE(shown.caption, QString("提示"));
    QCOMPARE(shown.icon, QMessageBox::Information);
    QCOMPARE(shown.buttons, QStringList({"是", "否"}));
    QCOMPARE(shown.defaultButton, QString("是"));
    QVERIFY(shown.parent != nullptr);
}

void TestMessageBox::promptBoxKeysAndCloseBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter answers Yes") << "enter" << IDYES;
    QTest::newRow("Esc answers No") << "escape" << IDNO;
    QTest::newRow("the close box answers No") << "close" << IDNO;
}

void TestMessageBox::promptBoxKeysAndCloseBox()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    CWinApp app;
    CDialog dialog(IDD_CATEGORY_DIALOG);
    dialog.Create();
    answerWhenShown(how, answer == IDYES ? "否" : "是");
    QCOMPARE(dialog.MessageBox("确实要修改数据吗?", "提示", MB_YESNO | MB_ICONINFORMATION), answer);
}

void TestMessageBox::ownerlessBoxOnScreen()
{
    ShownBox shown;
    pressWhenShown(shown, "确定");
    QCOMPARE(MessageBoxA(nullptr, "请检查系统配置信息", "数据库连接失败", MB_OK), IDOK);
    QCOMPARE(shown.caption, QString("数据库连接失败"));
    QCOMPARE(shown.icon, QMessageBox::NoIcon);
    QCOMPARE(shown.parent, nullptr);
}

void TestMessageBox::applicationBoxIsOwnedByActiveDialog()
{
    CWinApp app("Renamed");
    MessageBoxRecorder boxes;
    AfxMessageBox("no window");
    MainWindow outer;
    outer.Create();
    AfxMessageBox("over the main window");
    {
        EditorWindow inner(&outer);
        inner.Create();
        AfxMessageBox("over the editor");
    }
    AfxMessageBox("main window again");
    QCOMPARE(boxes.lines,
             QStringList({
                 "Renamed | no window | exclamation | OK | owner: none",
                 "Renamed | over the main window | exclamation | OK | owner: MainWindow",
                 "Renamed | over the editor | exclamation | OK | owner: EditorWindow",
                 "Renamed | main window again | exclamation | OK | owner: MainWindow",
             }));
}

void TestMessageBox::boxOverAShownOwnerIsCentredOverIt()
{
    CWinApp app;
    CDialog dialog(IDD_CATEGORY_DIALOG);
    dialog.Create();
    QWidget* owner = NativeWidget(dialog);
    owner->move(20, 30);
    QVERIFY(QTest::qWaitForWindowExposed(owner));
    QRect frame;
    noteFrameAndClose(frame);
    QCOMPARE(dialog.MessageBox("操作成功.", "提示", MB_OK | MB_ICONINFORMATION), IDOK);
    QVERIFY(frame.isValid());
    const QPoint offset = frame.center() - owner->frameGeometry().center();
    QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
             qPrintable(QString("%1,%2 off").arg(offset.x()).arg(offset.y())));
}

void TestMessageBox::boxOfAWindowNotYetShownIsCentredOnTheScreen()
{
    // Without a connection the article window's loads fail while it opens, before it is shown.
    CWinApp app;
    CQuilloryDlg window;
    QRect frame;
    noteFrameAndClose(frame);
    window.Create();
    QVERIFY(frame.isValid());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = frame.center() - screen.center();
    QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
             qPrintable(QString("%1,%2 off").arg(offset.x()).arg(offset.y())));
}

void TestMessageBox::boxShowsArrowOverWaitCursor()
{
    CWinApp app;
    {
        const CWaitCursor wait;
        QCOMPARE(OverrideCursorName(), QString("WaitCursor"));
        ShownBox shown;
        pressWhenShown(shown, "确定");
        QCOMPARE(AfxMessageBox("连接成功!"), IDOK);
        QCOMPARE(shown.overrideCursor, QString("ArrowCursor"));
        QCOMPARE(OverrideCursorName(), QString("WaitCursor"));
    }
    QCOMPARE(OverrideCursorName(), QString("none"));

    ShownBox shown;
    pressWhenShown(shown, "确定");
    AfxMessageBox("操作失败");
    QCOMPARE(shown.overrideCursor, QString("none"));
}

QUILLORY_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
