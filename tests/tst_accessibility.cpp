// What a screen reader reads for each edit and combo box of the three windows: the static text
// that labels it.

#include <QAccessible>
#include <QTest>

#include "Dialog.h"
#include "NativeWidget.h"
#include "Resource.h"
#include "WinApp.h"

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreNamedByTheirLabels_data();
    void fieldsAreNamedByTheirLabels();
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

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
