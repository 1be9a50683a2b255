#pragma once

// What the article window's tests share: a scratch database behind the program's shared
// objects, reached through a settings file beside the test program, and helpers that work the
// window as a user does. Every box the window shows is recorded and answered, so that a
// failure meets no real modal box that nothing would close.

#include <memory>

#include <QPoint>

#include "ListCtrl.h"
#include "MessageBoxRecorder.h"
#include "QuilloryDlg.h"
#include "ScratchDatabase.h"

class QTableView;

class ArticleWindowFixture
{
public:
    ArticleWindowFixture();
    explicit ArticleWindowFixture(std::unique_ptr<ScratchDatabase> db);
    ~ArticleWindowFixture();

    // Connects the shared objects as start-up does (a failure fails the test), and opens the
    // window without a modal run.
    void connect();
    // The connection step with a settings file naming a database that does not exist; it
    // shows its failure box, so a MessageBoxRecorder must be in place.
    void connectToMissingDatabase();
    void open();
    // LoadArticles, and the list on screen caught up with it.
    void reload();
    // Waits until the list on screen shows as many rows as the window's list holds, as it does
    // soon after a command reloads it; at once where the command changed nothing.
    void waitForList();

    ScratchDatabase& db();
    CQuilloryDlg& window();
    // The boxes shown since the fixture was made, but for those a test's own recorder took.
    MessageBoxRecorder& boxes();
    QTableView& list();

    CString editText(int id) const;
    void setEditText(int id, const char* text);
    // The rows of the list as their five cells, read by logical column.
    std::vector<std::vector<std::string>> rows() const;
    QPoint rowCentre(int row) const;
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClickAt(QPoint position, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void clickButton(int id);

private:
    MessageBoxRecorder m_boxes;
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<CQuilloryDlg> m_window;
};
