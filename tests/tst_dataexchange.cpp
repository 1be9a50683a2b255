// Dialog data exchange and the default OK and Cancel handling, on the settings template.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Dialog.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "TestRun.h"
#include "WinApp.h"

namespace {

class ExchangeDialog : public CDialog
{
public:
    ExchangeDialog() : CDialog(IDD_DATABASECONFIG_DIALOG) {}

    CString m_strServer = "服务器";
    CString m_strPassword = "secret";

protected:
    void DoDataExchange(CDataExchange* exchange) override
    {
        CDialog::DoDataExchange(exchange);
        DDX_Text(exchange, IDC_EDIT_SERVER, m_strServer);
        DDX_Text(exchange, IDC_EDIT_PASSWORD, m_strPassword);
    }
};

QLineEdit* edit(CDialog& dialog, int id)
{
    return qobject_cast<QLineEdit*>(NativeWidget(*dialog.GetDlgItem(id)));
}

} // namespace

class TestDataExchange : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void membersReachTheControlsAndBack();
    void enterPressesTheDefaultButton();
    void escapeCancelsWithoutExchange();

private:
    // A box from the dialog is answered, not left open on screen, and fails the test.
    MessageBoxRecorder m_boxes;
};

void TestDataExchange::cleanup()
{
    QCOMPARE(m_boxes.lines, QStringList());
}

void TestDataExchange::membersReachTheControlsAndBack()
{
    CWinApp app;
    ExchangeDialog dialog;
    dialog.Create();
    QCOMPARE(edit(dialog, IDC_EDIT_SERVER)->text(), QString("服务器"));
    QCOMPARE(edit(dialog, IDC_EDIT_PASSWORD)->text(), QString("secret"));
    QCOMPARE(edit(dialog, IDC_EDIT_PASSWORD)->echoMode(), QLineEdit::Password);

    // The program's text is shown from its beginning; the user goes to its end to add to it.
    QCOMPARE(edit(dialog, IDC_EDIT_SERVER)->cursorPosition(), 0);
    QTest::keyClick(edit(dialog, IDC_EDIT_SERVER), Qt::Key_End);
    QTest::keyClicks(edit(dialog, IDC_EDIT_SERVER), ",1433");
    dialog.UpdateData(TRUE);
    QCOMPARE(dialog.m_strServer.str(), std::string("服务器,1433"));
    dialog.m_strPassword = "";
    dialog.UpdateData(FALSE);
    QCOMPARE(edit(dialog, IDC_EDIT_PASSWORD)->text(), QString());
}

void TestDataExchange::enterPressesTheDefaultButton()
{
    CWinApp app;
    ExchangeDialog dialog;
    QTimer::singleShot(0, [&] {
        QLineEdit* server = edit(dialog, IDC_EDIT_SERVER);
        server->clear();
        QTest::keyClicks(server, "typed");
        QTest::keyClick(server, Qt::Key_Return);
    });
    QCOMPARE(dialog.DoModal(), std::intptr_t(IDOK));
    QCOMPARE(dialog.m_strServer.str(), std::string("typed"));
}

void TestDataExchange::escapeCancelsWithoutExchange()
{
    CWinApp app;
    ExchangeDialog dialog;
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(edit(dialog, IDC_EDIT_SERVER), "-changed");
        QTest::keyClick(edit(dialog, IDC_EDIT_SERVER), Qt::Key_Escape);
    });
    QCOMPARE(dialog.DoModal(), std::intptr_t(IDCANCEL));
    QCOMPARE(dialog.m_strServer.str(), std::string("服务器"));
}

QUILLORY_TEST_MAIN(TestDataExchange)
#include "tst_dataexchange.moc"
