// What a screen reader reads for each edit and combo box of the three windows: the static text
// that labels it; and for each list, which no label names, what it lists.

#include <memory>

#include <QAccessible>
#include <QTest>

#include "CategoryDlg.h"
#include "Dialog.h"
#include "MessageBoxRecorder.h"
#include "NativeWidget.h"
#include "QuilloryDlg.h"
#include "Resource.h"
#include "TestRun.h"
#include "WinApp.h"

namespace {

// The window as the program opens it, its set-up included; with no database its loads fail,
// which the recorder of the test answers.
std::unique_ptr<CDialog> programWindow(unsigned templateId)
{
    if (templateId == IDD_QUILLORY_DIALOG)
        return std::make_unique<CQuilloryDlg>();
    return std::make_unique<CCategoryDlg>();
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreNamedByTheirLabels_data();
    void fieldsAreNamedByTheirLabels();
    void listsAreNamedForWhatTheyList_data();
    void listsAreNamedForWhatTheyList();
};

void TestAccessibility::fieldsAreNamedByTheirLabels_data()
{
    QTest::addColumn<unsigned>("dialog");
    QTest::addColumn<int>("id");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    const auto edit = QAccessible::EditableText;
    QTest::newRow("102, title") << IDD_QUILLORY_DIALOG << 1000 << edit << "文章标题:";
    QTest::newRow("102, content") << IDD_QUILLORY_DIALOG << 1001 << edit << "文章内容:";
    QTest::newRow("102, author") << IDD_QUILLORY_DIALOG << 1002 << edit << "文章作者:";
    QTest::newRow("102, category box")
        << IDD_QUILLORY_DIALOG << 1005 << QAccessible::ComboBox << "文章类别:";
    QTest::newRow("129, server") << IDD_DATABASECONFIG_DIALOG << 1012 << edit << "服务器名:";
    QTest::newRow("129, database") << IDD_DATABASECONFIG_DIALOG << 1013 << edit << "数据库名:";
    QTest::newRow("129, user") << IDD_DATABASECONFIG_DIALOG << 1014 << edit << "User:";
    QTest::newRow("129, password") << IDD_DATABASECONFIG_DIALOG << 1015 << edit << "Password:";
    QTest::newRow("130, name, a button between it and its label")
        << IDD_CATEGORY_DIALOG << 1019 << edit << "类别名称";
}

void TestAccessibility::fieldsAreNamedByTheirLabels()
{
    QFETCH(unsigned, dialog);
    QFETCH(int, id);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    CWinApp app;
    CDialog window(dialog);
    window.Create();
    CWnd* field = window.GetDlgItem(id);
    QVERIFY(field);

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(NativeWidget(*field));
    QVERIFY(read && read->isValid());
    QCOMPARE(read->role(), role);
    QCOMPARE(read->text(QAccessible::Name), name);
    // The label is also the field's label relation, which a reader follows on this platform.
    const auto labels = read->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front().first->text(QAccessible::Name), name);
}

void TestAccessibility::listsAreNamedForWhatTheyList_data()
{
    QTest::addColumn<unsigned>("dialog");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("window");
    QTest::newRow("102, articles") << IDD_QUILLORY_DIALOG << 1006 << "文章列表"
                                   << "CQuilloryDlg";
    QTest::newRow("130, categories") << IDD_CATEGORY_DIALOG << 1022 << "类别列表"
                                     << "CCategoryDlg";
}

void TestAccessibility::listsAreNamedForWhatTheyList()
{
    QFETCH(unsigned, dialog);
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, window);
    CWinApp app;
    MessageBoxRecorder boxes;
    const std::unique_ptr<CDialog> opened = programWindow(dialog);
    opened->Create();
    CWnd* list = opened->GetDlgItem(id);
    QVERIFY(list);
    // Opened without a database: its load fails and says so, as it opens.
    QCOMPARE(
        boxes.lines,
        QStringList({"tst_accessibility | 数据加载失败 | exclamation | OK | owner: " + window}));

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(NativeWidget(*list));
    QVERIFY(read && read->isValid());
    QCOMPARE(read->role(), QAccessible::Table);
    QCOMPARE(read->text(QAccessible::Name), name);
}

QUILLORY_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
