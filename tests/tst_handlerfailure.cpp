// What a handler's exception does: whatever leaves a handler or OnInitDialog is shown as
// "SYS Error", and the window stays open and usable.

#include <stdexcept>

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "ComError.h"
#include "Dialog.h"
#include "DialogControl.h"
#include "HandlerFailure.h"
#include "LogRecorder.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "ProgramRegistration.h"
#include "Resource.h"
#include "TestRun.h"
#include "WinApp.h"

namespace {

struct NotAnException
{
    int code;
};

// The category editor's template with a handler on every path; the one named in m_failAt
// throws, once.
class FailingDialog : public CDialog
{
public:
    FailingDialog(QString failAt, QString thrown)
        : CDialog(IDD_CATEGORY_DIALOG), m_failAt(std::move(failAt)), m_thrown(std::move(thrown))
    {}

    // Lets the handler of path throw at its next run.
    void arm(const QString& path)
    {
        m_armed = path == m_failAt;
    }

    int m_adds = 0;
    bool m_initialised = false;

protected:
    const MessageMap& GetMessageMap() const override
    {
        static const MessageMap map{
            MessageEntry::Paint(&FailingDialog::OnPaint),
            MessageEntry::Clicked(IDC_BUTTON_CATEGORY_ADD, &FailingDialog::OnAdd),
            MessageEntry::Notify(NM_DBLCLK, IDC_LIST_CATEGORIES, &FailingDialog::OnDblclkList),
        };
        return map;
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        arm("init");
        failIfArmed();
        m_initialised = true;
        return TRUE;
    }

    void OnOK() override
    {
        failIfArmed();
        CDialog::OnOK();
    }

    void OnCancel() override
    {
        failIfArmed();
        CDialog::OnCancel();
    }

    void OnPaint()
    {
        failIfArmed();
    }

    void OnAdd()
    {
        failIfArmed();
        ++m_adds;
    }

    void OnDblclkList(NMHDR*, LRESULT*)
    {
        failIfArmed();
    }

private:
    void failIfArmed()
    {
        if (!m_armed)
            return;
        m_armed = false;
        if (m_thrown == "_com_error")
            throw _com_error(E_FAIL);
        if (m_thrown == "std::exception")
            throw std::runtime_error("handler failed");
        throw NotAnException{7};
    }

    QString m_failAt;
    QString m_thrown;
    bool m_armed = false;
};

// Works the window as a user does so that the handler of path runs.
void trigger(FailingDialog& dialog, const QString& path)
{
    QWidget* window = NativeWidget(dialog);
    dialog.arm(path);
    if (path == "click") {
        QTest::mouseClick(DialogControl(dialog, IDC_BUTTON_CATEGORY_ADD), Qt::LeftButton);
    } else if (path == "Enter") {
        QTest::keyClick(DialogControl(dialog, IDC_EDIT_CATEGORY_NAME), Qt::Key_Return);
    } else if (path == "double-click") {
        auto* list = qobject_cast<QTableView*>(DialogControl(dialog, IDC_LIST_CATEGORIES));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    } else if (path == "close box") {
        window->close();
    } else if (path == "paint") {
        window->repaint();
    }
}

} // namespace

class TestHandlerFailure : public QObject
{
    Q_OBJECT

private slots:
    void failureShowsSysErrorAndGoesOn_data();
    void failureShowsSysErrorAndGoesOn();
    void anotherProgramGivesItsOwnReport();
};

void TestHandlerFailure::failureShowsSysErrorAndGoesOn_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("thrown");
    for (const char* thrown : {"_com_error", "std::exception", "NotAnException"}) {
        QTest::addRow("click, %s", thrown) << "click" << thrown;
        QTest::addRow("OnInitDialog, %s", thrown) << "init" << thrown;
    }
    QTest::newRow("Enter runs a failing OnOK") << "Enter"
                                               << "_com_error";
    QTest::newRow("NM_DBLCLK") << "double-click"
                               << "std::exception";
    QTest::newRow("close box runs a failing OnCancel") << "close box"
                                                       << "NotAnException";
    QTest::newRow("paint") << "paint"
                           << "_com_error";
}

void TestHandlerFailure::failureShowsSysErrorAndGoesOn()
{
    QFETCH(QString, path);
    QFETCH(QString, thrown);
    CWinApp app;
    MessageBoxRecorder boxes;
    FailingDialog dialog(path, thrown);
    bool openAfterBox = false;
    int addsAfterBox = -1;
    QTimer::singleShot(0, [&] {
        QWidget* window = NativeWidget(dialog);
        if (path != "init")
            trigger(dialog, path);
        // A failed paint is reported once the paint is over.
        const bool reported = QTest::qWaitFor([&] { return !boxes.lines.isEmpty(); }, 5000);
        openAfterBox = reported && window->isVisible() && NativeWidget(dialog) == window;
        QTest::mouseClick(DialogControl(dialog, IDC_BUTTON_CATEGORY_ADD), Qt::LeftButton);
        addsAfterBox = dialog.m_adds;
        QTest::keyClick(window, Qt::Key_Escape);
    });

    QCOMPARE(dialog.DoModal(), std::intptr_t(IDCANCEL));
    QCOMPARE(boxes.lines, QStringList({"tst_handlerfailure | SYS Error | exclamation | OK | "
                                       "owner: FailingDialog"}));
    QVERIFY(openAfterBox);
    QCOMPARE(addsAfterBox, 1);
    QCOMPARE(dialog.m_initialised, path != "init");
}

// The toolkit holds no text or category of its own: another program's are used as given.
void TestHandlerFailure::anotherProgramGivesItsOwnReport()
{
    AfxSetHandlerFailureReport(LogCategory("another.program"), "Another program's words");
    CWinApp app;
    MessageBoxRecorder boxes;
    LogRecorder log;
    FailingDialog dialog("click", "std::exception");
    dialog.Create();
    trigger(dialog, "click");
    RegisterProgram();

    QCOMPARE(boxes.lines, QStringList({"tst_handlerfailure | Another program's words | "
                                       "exclamation | OK | owner: FailingDialog"}));
    QCOMPARE(log.lines(), QStringList({"another.program: dialog 130, WM_COMMAND from control 1018 "
                                       "failed: std::runtime_error: handler failed"}));
}

QUILLORY_TEST_MAIN(TestHandlerFailure)
#include "tst_handlerfailure.moc"
