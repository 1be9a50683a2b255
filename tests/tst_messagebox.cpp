// The message boxes as they reach the screen: captions, icons, Chinese buttons, answers.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "Dialog.h"
#include "MessageBox.h"
#include "MessageBoxRecorder.h"
#include "Resource.h"
#include "WinApp.h"

namespace {

class ShownBox
{
public:
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QWidget* parent = nullptr;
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

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void applicationBoxOnScreen();
    void promptBoxOnScreen_data();
    void promptBoxOnScreen();
    void ownerlessBoxOnScreen();
    void applicationBoxIsOwnedByActiveDialog();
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
    QVERIFY(shown.parent != nullptr);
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
    CDialog outer(IDD_QUILLORY_DIALOG);
    outer.Create();
    AfxMessageBox("over the main window");
    {
        CDialog inner(IDD_CATEGORY_DIALOG, &outer);
        inner.Create();
        AfxMessageBox("over the editor");
    }
    AfxMessageBox("main window again");
    QCOMPARE(boxes.calls.size(), std::size_t(4));
    QCOMPARE(boxes.calls[0].owner, nullptr);
    QCOMPARE(boxes.calls[1].owner, &outer);
    QVERIFY(boxes.calls[2].owner != &outer && boxes.calls[2].owner != nullptr);
    QCOMPARE(boxes.calls[3].owner, &outer);
    for (const MessageBoxCall& call : boxes.calls) {
        QCOMPARE(call.caption.str(), std::string("Renamed"));
        QCOMPARE(call.type, MB_OK | MB_ICONEXCLAMATION);
    }
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
