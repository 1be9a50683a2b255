// Hostile and unusual texts in every field of every window: very long texts, characters outside
// the BMP, control characters, SQL and connection-string punctuation, names that differ only in
// case or trailing blanks. What the database accepts is stored and read back unchanged; what it
// refuses ends in the command's own failure box, and nothing is stored.

#include <memory>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ArticleWindowFixture.h"
#include "BoxLine.h"
#include "CategoryEditorFixture.h"
#include "DatabaseConfigDlg.h"
#include "DialogControl.h"
#include "EngineFacts.h"
#include "FileContents.h"
#include "NativeWidget.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "TestRun.h"

namespace {

QString text(const CString& value)
{
    return QString::fromStdString(value.str());
}

// As a user who selects the whole text and pastes over it: the paste comes as one commit,
// which, unlike typing, lets control characters in.
void paste(QLineEdit& field, const QString& value)
{
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Delete);
    QInputMethodEvent commit;
    commit.setCommitString(value);
    QApplication::sendEvent(&field, &commit);
    QCOMPARE(field.text(), value);
}

QString oneMegabyte()
{
    return QString(999'997, 'x') + "end";
}

// A text of the table, and why the database refuses it in a field: "" where it keeps it.
struct BadText
{
    QString name;
    QString input;
    QString refusal;
};

// The texts of the table in one field. The drivers end a text at a NUL character, so the
// component refuses one; PostgreSQL and SQL Server refuse a text longer than the field's
// column of limited length.
std::vector<BadText> badTexts(bool limitedLength)
{
    const bool limits = ThisEngine().limitsTextLengths;
    return {
        {"1 MB text", oneMegabyte(), limitedLength && limits ? "too long" : ""},
        {"characters outside the BMP", "😀 smile, 𠀀𠀁 rare hanzi, 𝄞 clef", ""},
        {"control characters", "tab\there, bell\a, escape\x1b[0m, delete\x7f", ""},
        {"line breaks", "first line\r\nsecond line\nthird\rfourth", ""},
        {"SQL quotes and statement ends",
         "x'); DELETE FROM Article; DROP TABLE Category; SELECT ('", ""},
        {"SQL comment markers and wildcards",
         "a -- comment /* block */ b # c % _ [x] ? :name @var $1", ""},
        {"connection-string punctuation",
         "x};DATABASE=/other.db;UID=other;{PWD=a}}b;DRIVER={SQL Server}", ""},
        {"leading and trailing blanks", "  blanks around  ", ""},
        {"a NUL character", QString("before") + QChar(0) + "after", "NUL"},
    };
}

// The table's texts that the database keeps (refused false) or refuses in the field.
std::vector<BadText> badTexts(bool limitedLength, bool refused)
{
    std::vector<BadText> chosen;
    for (const BadText& each : badTexts(limitedLength)) {
        if (each.refusal.isEmpty() != refused)
            chosen.push_back(each);
    }
    return chosen;
}

QString rowName(const BadText& text, const char* field)
{
    return QString("%1 in the %2").arg(text.name, field);
}

// One of the article window's fields, with its column in the list and in the table, and the
// value of the article there before.
struct ArticleField
{
    const char* name;
    int id;
    int listColumn;
    const char* tableColumn;
    const char* old;
    bool limitedLength;
};

const ArticleField kArticleFields[] = {
    {"title", IDC_EDIT_TITLE, 1, "Title", "old title", true},
    {"content", IDC_EDIT_CONTENT, 2, "Body", "old content", false},
    {"author", IDC_EDIT_AUTHOR, 3, "Author", "old author", true},
};

void addArticleFieldRows(bool refused)
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("listColumn");
    QTest::addColumn<QString>("tableColumn");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("input");
    for (const ArticleField& field : kArticleFields) {
        for (const BadText& text : badTexts(field.limitedLength, refused))
            QTest::newRow(qPrintable(rowName(text, field.name)))
                << field.id << field.listColumn << QString(field.tableColumn) << QString(field.old)
                << text.input;
    }
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void articleFieldsKeepTheText_data();
    void articleFieldsKeepTheText();
    void articleFieldsRefuseTheText_data();
    void articleFieldsRefuseTheText();
    void categoryNameKeepsTheText_data();
    void categoryNameKeepsTheText();
    void categoryNameRefusesTheText_data();
    void categoryNameRefusesTheText();
    void caseAndTrailingBlanksCountAsTheDatabaseCompares();
    void settingsComeBackFromTheFile_data();
    void settingsComeBackFromTheFile();
    void refusedSettingChangesNoOther_data();
    void refusedSettingChangesNoOther();

private:
    // Adds an article with the input in the field, which leaves the list with that many rows,
    // marks the first and gives it the same by 修改, confirmed.
    void addAndModifyArticle(int field, const QString& input, int rows);
    // The column's values of every article, by ID.
    QStringList storedArticleValues(const QString& tableColumn);
    // Gives the one category the input as its name by 编辑, confirmed, then adds it again.
    void renameAndAddCategory(const QString& input);

    std::unique_ptr<ArticleWindowFixture> m_articles;
    std::unique_ptr<CategoryEditorFixture> m_categories;
    // The working folder while a test runs: the SQLite driver makes a database file there for
    // each relative name that the settings window's test tries.
    std::unique_ptr<QTemporaryDir> m_scratch;
    QStringList m_programFolderBefore;
};

namespace {

QStringList programFolderEntries()
{
    return QDir(text(ProgramFolder()))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

void TestBadInput::init()
{
    m_programFolderBefore = programFolderEntries();
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_scratch->path()));
}

void TestBadInput::cleanup()
{
    theApp.m_pMainWnd = nullptr;
    m_articles.reset();
    m_categories.reset();
    QDir::setCurrent(text(ProgramFolder()));
    m_scratch.reset();
    QCOMPARE(programFolderEntries(), m_programFolderBefore);
}

void TestBadInput::addAndModifyArticle(int field, const QString& input, int rows)
{
    m_articles = std::make_unique<ArticleWindowFixture>();
    ScratchDatabase& db = m_articles->db();
    db.addArticle("old title", "old content", "old author", db.addCategory("Poetry"));
    m_articles->connect();
    m_articles->open();
    CQuilloryDlg& window = m_articles->window();
    theApp.m_pMainWnd = &window;
    paste(DialogEdit(window, IDC_EDIT_TITLE), "title");
    paste(DialogEdit(window, IDC_EDIT_CONTENT), "content");
    paste(DialogEdit(window, IDC_EDIT_AUTHOR), "author");
    paste(DialogEdit(window, field), input);
    window.m_comboCategory.SetCurSel(0);

    m_articles->clickButton(IDC_BUTTON_ADD);
    m_articles->waitForList();
    QCOMPARE(m_articles->list().model()->rowCount(), rows);
    m_articles->clickRow(0);
    m_articles->boxes().answerNext(IDYES);
    m_articles->clickButton(IDC_BUTTON_MODIFY);
}

QStringList TestBadInput::storedArticleValues(const QString& tableColumn)
{
    QStringList values;
    for (const auto& row : m_articles->db().query(
             ("SELECT " + tableColumn + " FROM Article ORDER BY ID").toStdString().c_str()))
        values << text(row.at(0));
    return values;
}

void TestBadInput::articleFieldsKeepTheText_data()
{
    addArticleFieldRows(false);
}

// Added as a new article, then given to the first by 修改.
void TestBadInput::articleFieldsKeepTheText()
{
    QFETCH(int, field);
    QFETCH(int, listColumn);
    QFETCH(QString, tableColumn);
    QFETCH(QString, input);
    addAndModifyArticle(field, input, 2);
    m_articles->waitForList();
    QCOMPARE(m_articles->list().model()->rowCount(), 2);

    QCOMPARE(m_articles->boxes().lines, QStringList({Prompt("操作成功.", "CQuilloryDlg"),
                                                     Question("确实要修改数据吗?", "CQuilloryDlg"),
                                                     AppBox("操作成功", "CQuilloryDlg")}));
    QCOMPARE(storedArticleValues(tableColumn), QStringList({input, input}));
    const auto rows = m_articles->rows();
    QCOMPARE(rows.size(), std::size_t(2));
    for (const auto& row : rows)
        QVERIFY(QString::fromStdString(row.at(listColumn)) == input);
    CQuilloryDlg& window = m_articles->window();
    paste(DialogEdit(window, field), "overwritten");
    m_articles->doubleClickAt(m_articles->rowCentre(1));
    QVERIFY(DialogEdit(window, field).text() == input);
}

void TestBadInput::articleFieldsRefuseTheText_data()
{
    addArticleFieldRows(true);
}

// Neither added nor given to the first article by 修改; the field keeps it.
void TestBadInput::articleFieldsRefuseTheText()
{
    QFETCH(int, field);
    QFETCH(QString, tableColumn);
    QFETCH(QString, old);
    QFETCH(QString, input);
    addAndModifyArticle(field, input, 1);
    m_articles->waitForList();
    QCOMPARE(m_articles->list().model()->rowCount(), 1);

    QCOMPARE(m_articles->boxes().lines, QStringList({AppBox("操作失败", "CQuilloryDlg"),
                                                     Question("确实要修改数据吗?", "CQuilloryDlg"),
                                                     AppBox("操作失败", "CQuilloryDlg")}));
    QCOMPARE(storedArticleValues(tableColumn), QStringList({old}));
    QCOMPARE(DialogEdit(m_articles->window(), field).text(), input);
}

void TestBadInput::renameAndAddCategory(const QString& input)
{
    m_categories = std::make_unique<CategoryEditorFixture>();
    m_categories->openOn({"Poetry"});
    QLineEdit& name = m_categories->nameField();

    m_categories->clickRow(0);
    paste(name, input);
    m_categories->boxes().answerNext(IDYES);
    m_categories->clickButton(IDC_BUTTON_CATEGORY_EDIT);
    paste(name, input);
    m_categories->clickButton(IDC_BUTTON_CATEGORY_ADD);
}

void TestBadInput::categoryNameKeepsTheText_data()
{
    QTest::addColumn<QString>("input");
    for (const BadText& text : badTexts(true, false))
        QTest::newRow(qPrintable(rowName(text, "category name"))) << text.input;
}

// Given to a category by 编辑, then added again, which the name lookup must find.
void TestBadInput::categoryNameKeepsTheText()
{
    QFETCH(QString, input);
    renameAndAddCategory(input);

    QCOMPARE(m_categories->boxes().lines,
             QStringList({Question("确实要修改数据吗?", "CCategoryDlg"),
                          AppBox("操作成功", "CCategoryDlg"),
                          AppBox("添加失败,已存在相同项", "CCategoryDlg")}));
    QLineEdit& name = m_categories->nameField();
    const Cells table = m_categories->table();
    QCOMPARE(table.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(table[0][1]) == input);
    QVERIFY(QString::fromStdString(m_categories->rows().at(0).at(1)) == input);
    paste(name, "overwritten");
    m_categories->doubleClickAt(m_categories->rowCentre(0));
    QVERIFY(name.text() == input);
}

void TestBadInput::categoryNameRefusesTheText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("shown");
    // The name lookup of a NUL is refused already, and counts as finding the name.
    const QStringList refusedLookup{
        Question("确实要修改数据吗?", "CCategoryDlg"), AppBox("出错", "CCategoryDlg"),
        AppBox("更新失败,已存在相同项", "CCategoryDlg"), AppBox("出错", "CCategoryDlg"),
        AppBox("添加失败,已存在相同项", "CCategoryDlg")};
    const QStringList refusedStore{Question("确实要修改数据吗?", "CCategoryDlg"),
                                   AppBox("操作失败", "CCategoryDlg"),
                                   AppBox("出错", "CCategoryDlg")};
    for (const BadText& text : badTexts(true, true))
        QTest::newRow(qPrintable(rowName(text, "category name")))
            << text.input << (text.refusal == "NUL" ? refusedLookup : refusedStore);
}

// Neither given to the category by 编辑 nor added; the field keeps it.
void TestBadInput::categoryNameRefusesTheText()
{
    QFETCH(QString, input);
    QFETCH(QStringList, shown);
    renameAndAddCategory(input);

    QCOMPARE(m_categories->boxes().lines, shown);
    QCOMPARE(m_categories->table(), Cells({{"1", "Poetry"}}));
    QVERIFY(m_categories->nameField().text() == input);
}

// The lookup compares as the database does. SQLite and PostgreSQL compare exactly: a name that
// differs only in case or in a trailing blank is another name. SQL Server's comparison ignores
// both, so each of them is the name that exists, also for the category that has it.
void TestBadInput::caseAndTrailingBlanksCountAsTheDatabaseCompares()
{
    m_categories = std::make_unique<CategoryEditorFixture>();
    m_categories->openOn({"Poetry"});
    for (const char* name : {"poetry", "Poetry ", "POETRY", "Poetry"}) {
        m_categories->typeName(name);
        m_categories->clickButton(IDC_BUTTON_CATEGORY_ADD);
    }

    m_categories->clickRow(0);
    m_categories->typeName("poetry ");
    m_categories->boxes().answerNext(IDYES);
    m_categories->clickButton(IDC_BUTTON_CATEGORY_EDIT);

    if (ThisEngine().comparesIgnoringCaseAndTrailingBlanks) {
        const QString exists = AppBox("添加失败,已存在相同项", "CCategoryDlg");
        QCOMPARE(m_categories->boxes().lines,
                 QStringList({exists, exists, exists, exists,
                              Question("确实要修改数据吗?", "CCategoryDlg"),
                              AppBox("更新失败,已存在相同项", "CCategoryDlg")}));
        QCOMPARE(m_categories->table(), Cells({{"1", "Poetry"}}));
        return;
    }
    QCOMPARE(m_categories->boxes().lines,
             QStringList({Prompt("操作成功.", "CCategoryDlg"), Prompt("操作成功.", "CCategoryDlg"),
                          Prompt("操作成功.", "CCategoryDlg"),
                          AppBox("添加失败,已存在相同项", "CCategoryDlg"),
                          Question("确实要修改数据吗?", "CCategoryDlg"),
                          AppBox("操作成功", "CCategoryDlg")}));
    QCOMPARE(m_categories->table(),
             Cells({{"1", "poetry "}, {"2", "poetry"}, {"3", "Poetry "}, {"4", "POETRY"}}));
}

void TestBadInput::settingsComeBackFromTheFile_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("readBack");
    QTest::addColumn<bool>("saved");
    const QString cut = QString(99, 'x');
    const struct
    {
        const char* name;
        int id;
    } fields[] = {{"server", IDC_EDIT_SERVER},
                  {"database", IDC_EDIT_DATABASE},
                  {"user", IDC_EDIT_USER},
                  {"password", IDC_EDIT_PASSWORD}};
    for (const auto& [name, id] : fields) {
        const bool password = id == IDC_EDIT_PASSWORD;
        const auto row = [&](const char* what, const QString& input, const QString& readBack,
                             bool saved) {
            QTest::newRow(qPrintable(QString("%1 in the %2").arg(what, name)))
                << id << input << readBack << saved;
        };
        // Every value is read through 100 bytes, the password after unprotecting.
        row("1 MB text", oneMegabyte(), cut, true);
        row("characters outside the BMP", "😀 smile, 𠀀𠀁 rare hanzi, 𝄞 clef",
            "😀 smile, 𠀀𠀁 rare hanzi, 𝄞 clef", true);
        row("control characters", "tab\there, bell\a, escape\x1b[0m, delete\x7f",
            "tab\there, bell\a, escape\x1b[0m, delete\x7f", true);
        // A line break would end the line in the file; only the protected password has none.
        row("line breaks", "first line\r\nsecond line", password ? "first line\r\nsecond line" : "",
            password);
        row("SQL quotes and comment markers", "x'); DROP TABLE Category; -- /* */",
            "x'); DROP TABLE Category; -- /* */", true);
        row("connection-string punctuation", "x};DATABASE=/other.db;UID=other;{PWD=a}}b",
            "x};DATABASE=/other.db;UID=other;{PWD=a}}b", true);
        row("equals signs and brackets", "[DatabaseConfig]=PWD=;", "[DatabaseConfig]=PWD=;", true);
        // The profile writer quotes a value with blanks around it, so that they are kept.
        row("blanks around", "  blanks around  ", "  blanks around  ", true);
        row("quotes", "\"double\" and 'single'", "\"double\" and 'single'", true);
        row("a value in quotes", "\"quoted\"", "\"quoted\"", true);
        // A NUL would end the value in the file, and is refused; in the password it is kept
        // in the protected form, and ends the password where the password is used.
        row("a NUL character", QString("before") + QChar(0) + "after", password ? "before" : "",
            password);
    }
}

// Saved by 确定 and shown again by the next opening of the window; the test of the connection
// with the value says whatever the driver answers, and the window goes on.
void TestBadInput::settingsComeBackFromTheFile()
{
    QFETCH(int, field);
    QFETCH(QString, input);
    QFETCH(QString, readBack);
    QFETCH(bool, saved);
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString file = QString::fromStdString(SettingsFilePath(ProgramFolder()).str());
    QFile::remove(file);
    m_articles = std::make_unique<ArticleWindowFixture>();
    m_articles->connect();
    const QByteArray before = ReadFileBytes(file);
    const std::vector<int> ids = {IDC_EDIT_SERVER, IDC_EDIT_DATABASE, IDC_EDIT_USER,
                                  IDC_EDIT_PASSWORD};
    MessageBoxRecorder& boxes = m_articles->boxes();

    auto window = std::make_unique<CDatabaseConfigDlg>();
    window->Create();
    QPointer<QDialog> widget = qobject_cast<QDialog*>(NativeWidget(*window));
    const QStringList old = DialogEditTexts(*window, ids);
    paste(DialogEdit(*window, field), input);
    QStringList typed = old;
    typed[int(std::find(ids.begin(), ids.end(), field) - ids.begin())] = input;
    ClickDialogControl(*window, IDC_BUTTON_TEST_CONNECTION);
    const QStringList tested = boxes.takeLines();
    QVERIFY2(tested == QStringList({AppBox("连接成功!", "CDatabaseConfigDlg")}) ||
                 tested == QStringList({AppBox("请检查系统配置信息,数据库连接失败!",
                                               "CDatabaseConfigDlg")}),
             qPrintable(tested.join("\n")));
    QVERIFY(widget && widget->isVisible());
    QCOMPARE(DialogEditTexts(*window, ids), typed);
    ClickDialogControl(*window, IDOK);

    if (!saved) {
        QCOMPARE(boxes.lines, QStringList({AppBox("配置保存失败", "CDatabaseConfigDlg")}));
        QVERIFY(widget && widget->isVisible());
        QCOMPARE(DialogEditTexts(*window, ids), typed);
        QVERIFY(QFile::exists(file));
        QCOMPARE(ReadFileBytes(file), before);
        return;
    }
    QCOMPARE(boxes.lines, QStringList());
    QVERIFY(!widget || !widget->isVisible());
    window = std::make_unique<CDatabaseConfigDlg>();
    window->Create();
    QStringList expected = old;
    expected[int(std::find(ids.begin(), ids.end(), field) - ids.begin())] = readBack;
    QCOMPARE(DialogEditTexts(*window, ids), expected);
}

void TestBadInput::refusedSettingChangesNoOther_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    const struct
    {
        const char* name;
        int id;
    } fields[] = {
        {"server", IDC_EDIT_SERVER}, {"database", IDC_EDIT_DATABASE}, {"user", IDC_EDIT_USER}};
    for (const auto& [name, id] : fields) {
        QTest::newRow(qPrintable(QString("a line feed in the %1").arg(name)))
            << id << QString("first\nsecond");
        QTest::newRow(qPrintable(QString("a lone CR in the %1").arg(name)))
            << id << QString("first\rsecond");
        QTest::newRow(qPrintable(QString("a NUL in the %1").arg(name)))
            << id << QString("first") + QChar(0) + "second";
    }
}

// A save is refused whole: the other values are not written either.
void TestBadInput::refusedSettingChangesNoOther()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    // A user without a key yet: the refused save must not make one either.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    m_articles = std::make_unique<ArticleWindowFixture>();
    m_articles->connect();
    const QString file = QString::fromStdString(SettingsFilePath(ProgramFolder()).str());
    QVERIFY(QFile::exists(file));
    const QByteArray before = ReadFileBytes(file);
    CDatabaseConfigDlg window;
    window.Create();

    const int other = field == IDC_EDIT_SERVER ? IDC_EDIT_DATABASE : IDC_EDIT_SERVER;
    paste(DialogEdit(window, other), "新的值");
    paste(DialogEdit(window, field), value);
    ClickDialogControl(window, IDOK);

    QCOMPARE(m_articles->boxes().lines,
             QStringList({AppBox("配置保存失败", "CDatabaseConfigDlg")}));
    QVERIFY(IsShown(window));
    QCOMPARE(DialogEdit(window, other).text(), QString("新的值"));
    QVERIFY(DialogEdit(window, field).text() == value);
    QVERIFY(QFile::exists(file));
    QCOMPARE(ReadFileBytes(file), before);
    QCOMPARE(QDir(config.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QUILLORY_TEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
