// What the selection of a sorted combo box and the selection mark of a list keep while the
// caller adds items and the user presses where no row is.

#include <QComboBox>
#include <QTableView>
#include <QTest>

#include "ComboBox.h"
#include "Dialog.h"
#include "ListCtrl.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "TestRun.h"
#include "WinApp.h"

namespace {

// The article window's template, its sorted category box and its list bound as members.
class ControlsDialog : public CDialog
{
public:
    ControlsDialog() : CDialog(IDD_QUILLORY_DIALOG) {}

    CComboBox m_combo;
    CListCtrl m_list;

protected:
    void DoDataExchange(CDataExchange* exchange) override
    {
        CDialog::DoDataExchange(exchange);
        DDX_Control(exchange, IDC_COMBO_CATEGORY, m_combo);
        DDX_Control(exchange, IDC_LIST_ARTICLES, m_list);
    }
};

QStringList itemsOf(const CComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.GetCount(); ++i)
        items << QString::fromStdString(box.GetLBText(i).str());
    return items;
}

} // namespace

class TestControlSelection : public QObject
{
    Q_OBJECT

private slots:
    void sortedAddKeepsTheSelectedItem_data();
    void sortedAddKeepsTheSelectedItem();
    void pressBelowTheLastRowKeepsTheMark_data();
    void pressBelowTheLastRowKeepsTheMark();
};

void TestControlSelection::sortedAddKeepsTheSelectedItem_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    QTest::newRow("before the selected item")
        << "apple" << 0 << QStringList({"apple", "banana", "damson"}) << 2;
    QTest::newRow("into the selected item's place")
        << "cherry" << 1 << QStringList({"banana", "cherry", "damson"}) << 2;
    QTest::newRow("after the selected item")
        << "fig" << 2 << QStringList({"banana", "damson", "fig"}) << 1;
}

// "damson" is selected; adding an item that sorts before it moves it down one place, and the
// selection with it.
void TestControlSelection::sortedAddKeepsTheSelectedItem()
{
    QFETCH(QString, added);
    QFETCH(int, position);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    CWinApp app;
    ControlsDialog dialog;
    QCOMPARE(dialog.Create(), TRUE);
    CComboBox& box = dialog.m_combo;
    QCOMPARE(box.AddString("damson"), 0);
    QCOMPARE(box.AddString("banana"), 0);
    QCOMPARE(box.SetCurSel(1), 1);

    QCOMPARE(box.AddString(added.toUtf8().constData()), position);
    QCOMPARE(itemsOf(box), items);
    QCOMPARE(box.GetCurSel(), selected);
    QCOMPARE(QString::fromStdString(box.GetLBText(box.GetCurSel()).str()), QString("damson"));
    const auto* shown = qobject_cast<QComboBox*>(NativeWidget(box));
    QVERIFY(shown);
    QCOMPARE(shown->currentText(), QString("damson"));
}

void TestControlSelection::pressBelowTheLastRowKeepsTheMark_data()
{
    QTest::addColumn<int>("marked");
    QTest::newRow("the first row marked") << 0;
    QTest::newRow("the last row marked") << 2;
}

// A press where no row is clears the selection but leaves the mark where it was.
void TestControlSelection::pressBelowTheLastRowKeepsTheMark()
{
    QFETCH(int, marked);
    CWinApp app;
    ControlsDialog dialog;
    QCOMPARE(dialog.Create(), TRUE);
    CListCtrl& list = dialog.m_list;
    list.InsertColumn(0, "ID", LVCFMT_LEFT, 50);
    list.InsertColumn(1, "text", LVCFMT_LEFT, 100);
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, "");
        list.SetItemText(row, 0, CString(std::to_string(row + 1)));
        list.SetItemText(row, 1, "text");
    }
    auto* view = qobject_cast<QTableView*>(NativeWidget(list));
    QVERIFY(view);
    QTRY_COMPARE(view->model()->rowCount(), 3);
    const QRect markedRow = view->visualRect(view->model()->index(marked, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, markedRow.center());
    QCOMPARE(list.GetSelectionMark(), marked);

    const QRect lastRow = view->visualRect(view->model()->index(2, 1));
    const QPoint below(lastRow.center().x(), lastRow.bottom() + lastRow.height());
    QVERIFY(view->viewport()->rect().contains(below));
    QVERIFY(!view->indexAt(below).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(list.GetSelectionMark(), marked);
}

QUILLORY_TEST_MAIN(TestControlSelection)
#include "tst_controlselection.moc"
