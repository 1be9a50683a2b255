// The dialog class: controls by id, commands by message, and the modeless window's life.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "Dialog.h"
#include "DialogControl.h"
#include "ListCtrl.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "TestRun.h"
#include "WinApp.h"

namespace {

// The category editor's template with a list bound as a member and a handler for 添加.
class EditorDialog : public CDialog
{
public:
    EditorDialog() : CDialog(IDD_CATEGORY_DIALOG) {}

    CListCtrl m_list;
    int m_addClicks = 0;
    bool m_endOnAdd = false;

protected:
    const MessageMap& GetMessageMap() const override
    {
        static const MessageMap map{
            MessageEntry::Clicked(IDC_BUTTON_CATEGORY_ADD, &EditorDialog::OnAdd),
        };
        return map;
    }

    void DoDataExchange(CDataExchange* exchange) override
    {
        CDialog::DoDataExchange(exchange);
        DDX_Control(exchange, IDC_LIST_CATEGORIES, m_list);
    }

    void OnAdd()
    {
        ++m_addClicks;
        if (m_endOnAdd)
            EndDialog(IDOK);
    }
};

} // namespace

class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void controlsById();
    void commandWords();
    void clickCommandReachesTheHandler();
    void okAndCancelCommandsEndTheModalRun_data();
    void okAndCancelCommandsEndTheModalRun();
    void modelessDialogClosesAndOpensAgain_data();
    void modelessDialogClosesAndOpensAgain();
    void listCellSetAgainReplacesOnlyItself_data();
    void listCellSetAgainReplacesOnlyItself();
};

void TestDialog::controlsById()
{
    CWinApp app;
    CDialog dialog(IDD_DATABASECONFIG_DIALOG);
    dialog.Create();

    QCOMPARE(dialog.GetDlgItem(4242), nullptr);
    CString text("left over");
    QCOMPARE(dialog.GetDlgItemText(4242, text), 0);
    QCOMPARE(text.str(), std::string());
    dialog.SetDlgItemText(4242, "nowhere");

    dialog.SetDlgItemText(IDC_EDIT_SERVER, "服务器,1433");
    QCOMPARE(qobject_cast<QLineEdit*>(DialogControl(dialog, IDC_EDIT_SERVER))->text(),
             QString("服务器,1433"));
    QCOMPARE(dialog.GetDlgItemText(IDC_EDIT_SERVER, text), 14);
    QCOMPARE(text.str(), std::string("服务器,1433"));
}

void TestDialog::commandWords()
{
    QCOMPARE(MAKEWPARAM(0x1234, 0x5678), WPARAM(0x56781234));
    QCOMPARE(MAKEWPARAM(1018, BN_CLICKED), WPARAM(1018));
    QCOMPARE(LOWORD(0x56781234), std::uint16_t(0x1234));
    QCOMPARE(HIWORD(0x56781234), std::uint16_t(0x5678));
}

void TestDialog::clickCommandReachesTheHandler()
{
    CWinApp app;
    EditorDialog dialog;
    dialog.Create();

    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_CATEGORY_ADD, BN_CLICKED), 0);
    QCOMPARE(dialog.m_addClicks, 1);
    // Another notification of the same button is not a click.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_CATEGORY_ADD, 1), 0);
    QCOMPARE(dialog.m_addClicks, 1);
    QTest::mouseClick(DialogControl(dialog, IDC_BUTTON_CATEGORY_ADD), Qt::LeftButton);
    QCOMPARE(dialog.m_addClicks, 2);
    dialog.RunCommand(IDC_BUTTON_CATEGORY_ADD);
    QCOMPARE(dialog.m_addClicks, 3);
}

void TestDialog::okAndCancelCommandsEndTheModalRun_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("IDOK") << IDOK;
    QTest::newRow("IDCANCEL") << IDCANCEL;
}

void TestDialog::okAndCancelCommandsEndTheModalRun()
{
    QFETCH(int, command);
    CWinApp app;
    EditorDialog dialog;
    QTimer::singleShot(0, [&] {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(command), BN_CLICKED), 0);
    });
    QCOMPARE(dialog.DoModal(), std::intptr_t(command));
    QCOMPARE(dialog.m_addClicks, 0);
}

void TestDialog::modelessDialogClosesAndOpensAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << "close";
    QTest::newRow("Esc in the list") << "escape";
    QTest::newRow("EndDialog from a click on its own button") << "button";
}

void TestDialog::modelessDialogClosesAndOpensAgain()
{
    QFETCH(QString, how);
    CWinApp app;
    EditorDialog dialog;
    dialog.m_endOnAdd = true;
    QCOMPARE(dialog.Create(), TRUE);
    QPointer<QWidget> first = NativeWidget(dialog);
    QVERIFY(first && first->isVisible());
    QCOMPARE(GetActiveDialog(), &dialog);
    QPointer<QWidget> firstList = NativeWidget(dialog.m_list);
    QCOMPARE(firstList->parentWidget(), first.data());
    dialog.m_list.SetExtendedStyle(LVS_EX_GRIDLINES);
    dialog.m_list.InsertColumn(0, "类别");

    if (how == "close")
        first->close();
    else if (how == "escape")
        QTest::keyClick(firstList, Qt::Key_Escape);
    else
        QTest::mouseClick(DialogControl(dialog, IDC_BUTTON_CATEGORY_ADD), Qt::LeftButton);
    QVERIFY(!first || !first->isVisible());
    QCOMPARE(NativeWidget(dialog), nullptr);
    QCOMPARE(GetActiveDialog(), nullptr);

    // Built again at once, before the old window is gone: the member binds the new list.
    QCOMPARE(dialog.Create(), TRUE);
    QWidget* second = NativeWidget(dialog);
    QVERIFY(second && second != first);
    QCOMPARE(GetActiveDialog(), &dialog);
    auto* secondList = qobject_cast<QTableView*>(NativeWidget(dialog.m_list));
    QVERIFY(secondList && secondList->parentWidget() == second);
    QCOMPARE(dialog.m_list.GetExtendedStyle(), DWORD(0));
    QVERIFY(!secondList->showGrid());
    dialog.m_list.InsertColumn(0, "类别");
    QCOMPARE(secondList->model()->columnCount(), 1);
    QTRY_VERIFY(first.isNull());
    QVERIFY(firstList.isNull());
    QCOMPARE(NativeWidget(dialog), second);
}

void TestDialog::listCellSetAgainReplacesOnlyItself_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("last cell of the last row, shorter")
        << 1 << 2 << "c" << QStringList{"a0 | b0 | c0", "a1 | b1 | c"};
    QTest::newRow("last cell of the last row, longer")
        << 1 << 2 << "最后一格更长的文字"
        << QStringList{"a0 | b0 | c0", "a1 | b1 | 最后一格更长的文字"};
    QTest::newRow("last cell of the last row, emptied")
        << 1 << 2 << "" << QStringList{"a0 | b0 | c0", "a1 | b1 | "};
    QTest::newRow("middle cell of the last row")
        << 1 << 1 << "中间" << QStringList{"a0 | b0 | c0", "a1 | 中间 | c1"};
    QTest::newRow("last cell of the first row")
        << 0 << 2 << "first's last" << QStringList{"a0 | b0 | first's last", "a1 | b1 | c1"};
    QTest::newRow("first cell of the first row")
        << 0 << 0 << "" << QStringList{" | b0 | c0", "a1 | b1 | c1"};
}

// A list is filled cell by cell and may have any cell set again: each keeps its neighbours.
void TestDialog::listCellSetAgainReplacesOnlyItself()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    CWinApp app;
    EditorDialog dialog;
    QCOMPARE(dialog.Create(), TRUE);
    CListCtrl& list = dialog.m_list;
    for (int i = 0; i < 3; ++i)
        list.InsertColumn(i, "heading");
    for (int item = 0; item < 2; ++item) {
        list.InsertItem(item, "");
        for (int cell = 0; cell < 3; ++cell)
            list.SetItemText(item, cell,
                             CString(std::string(1, char('a' + cell)) + std::to_string(item)));
    }
    QCOMPARE(list.SetItemText(row, column, CString(text.toStdString())), TRUE);

    auto* view = qobject_cast<QTableView*>(NativeWidget(list));
    QTRY_COMPARE(view->model()->rowCount(), 2);
    QStringList rows;
    for (int item = 0; item < 2; ++item) {
        QStringList cells;
        for (int cell = 0; cell < 3; ++cell) {
            cells << view->model()->index(item, cell).data().toString();
            QCOMPARE(QString::fromStdString(list.GetItemText(item, cell).str()), cells.back());
        }
        rows << cells.join(" | ");
    }
    QCOMPARE(rows, shown);
}

QUILLORY_TEST_MAIN(TestDialog)
#include "tst_dialog.moc"
