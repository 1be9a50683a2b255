#include "ArticleWindowFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "EngineFacts.h"
#include "NativeWidget.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "SharedObjectsReset.h"

ArticleWindowFixture::ArticleWindowFixture()
    : ArticleWindowFixture(std::make_unique<ScratchDatabase>())
{}

ArticleWindowFixture::ArticleWindowFixture(std::unique_ptr<ScratchDatabase> db)
    : m_db(std::move(db))
{
    ResetSharedObjects();
}

ArticleWindowFixture::~ArticleWindowFixture()
{
    m_window.reset();
    ResetSharedObjects();
    QFile::remove(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()));
}

void ArticleWindowFixture::connect()
{
    // A server keeps its tables' statistics current, as it would have them by now.
    if (const char* refresh = ThisEngine().refreshStatistics)
        m_db->execute(refresh);
    m_db->writeSettingsFile(ProgramFolder());
    const qsizetype shown = m_boxes.lines.size();
    theApp.ConnectDatabase();
    QVERIFY2(m_boxes.lines.size() == shown, "the shared connection did not open");
}

void ArticleWindowFixture::connectToMissingDatabase()
{
    const CString database = m_db->database;
    m_db->database = ThisEngine().missingDatabase;
    m_db->writeSettingsFile(ProgramFolder());
    m_db->database = database;
    theApp.ConnectDatabase();
}

void ArticleWindowFixture::open()
{
    m_window = std::make_unique<CQuilloryDlg>();
    m_window->Create();
    QTRY_COMPARE(list().model()->rowCount(), m_window->m_listArticles.GetItemCount());
}

void ArticleWindowFixture::reload()
{
    m_window->LoadArticles();
    waitForList();
}

void ArticleWindowFixture::waitForList()
{
    QTRY_COMPARE(list().model()->rowCount(), m_window->m_listArticles.GetItemCount());
}

ScratchDatabase& ArticleWindowFixture::db()
{
    return *m_db;
}

CQuilloryDlg& ArticleWindowFixture::window()
{
    return *m_window;
}

MessageBoxRecorder& ArticleWindowFixture::boxes()
{
    return m_boxes;
}

QTableView& ArticleWindowFixture::list()
{
    return *qobject_cast<QTableView*>(NativeWidget(m_window->m_listArticles));
}

CString ArticleWindowFixture::editText(int id) const
{
    CString text;
    m_window->GetDlgItemText(id, text);
    return text;
}

void ArticleWindowFixture::setEditText(int id, const char* text)
{
    m_window->GetDlgItem(id)->SetWindowText(text);
}

std::vector<std::vector<std::string>> ArticleWindowFixture::rows() const
{
    std::vector<std::vector<std::string>> cells;
    const CListCtrl& articles = m_window->m_listArticles;
    for (int row = 0; row < articles.GetItemCount(); ++row) {
        std::vector<std::string> line;
        for (int column = 0; column < 5; ++column)
            line.push_back(articles.GetItemText(row, column).str());
        cells.push_back(std::move(line));
    }
    return cells;
}

QPoint ArticleWindowFixture::rowCentre(int row) const
{
    auto* view = qobject_cast<QTableView*>(NativeWidget(m_window->m_listArticles));
    return view->visualRect(view->model()->index(row, 1)).center();
}

void ArticleWindowFixture::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, rowCentre(row));
}

void ArticleWindowFixture::doubleClickAt(QPoint position, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, modifiers, position);
}

void ArticleWindowFixture::clickButton(int id)
{
    QTest::mouseClick(NativeWidget(*m_window->GetDlgItem(id)), Qt::LeftButton);
}
