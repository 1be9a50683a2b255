/*
 * Runs the category editor over a scratch database that the shared objects reach through a
 * settings file. Input goes in as key, input method and mouse events on the Qt widgets, and
 * results can be read from the list control or straight from the database. The helpers that touch
 * the editor need open, or openOn, to have run first.
 */
#include "CategoryEditorFixture.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "NativeWidget.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "Resource.h"
#include "SettingsFile.h"
#include "SharedObjectsReset.h"

CategoryEditorFixture::CategoryEditorFixture() : m_db(std::make_unique<ScratchDatabase>())
{
    ResetSharedObjects();
}

CategoryEditorFixture::~CategoryEditorFixture()
{
    // The editor is destroyed before the shared objects are reset, and the settings file is
    // removed last.
    m_editor.reset();
    ResetSharedObjects();
    QFile::remove(QString::fromStdString(SettingsFilePath(ProgramFolder()).str()));
}

void CategoryEditorFixture::connect()
{
    m_db->writeSettingsFile(ProgramFolder());
    theApp.ConnectDatabase();
}

void CategoryEditorFixture::open()
{
    m_editor = std::make_unique<CCategoryDlg>();
    m_editor->Create();
    waitForList();
}

void CategoryEditorFixture::openOn(std::initializer_list<const char*> categories)
{
    // The rows are inserted before the editor exists, so its first load already finds them.
    for (const char* name : categories)
        m_db->addCategory(name);
    connect();
    open();
}

ScratchDatabase& CategoryEditorFixture::db()
{
    return *m_db;
}

MessageBoxRecorder& CategoryEditorFixture::boxes()
{
    return m_boxes;
}

CCategoryDlg& CategoryEditorFixture::editor()
{
    return *m_editor;
}

QTableView& CategoryEditorFixture::list()
{
    return *qobject_cast<QTableView*>(NativeWidget(m_editor->m_listCategories));
}

QLineEdit& CategoryEditorFixture::nameField()
{
    return *qobject_cast<QLineEdit*>(NativeWidget(*m_editor->GetDlgItem(IDC_EDIT_CATEGORY_NAME)));
}

void TypeInto(QLineEdit& field, const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(&field, character.toLatin1());
        } else {
            // A key click takes a plain char, which cannot carry these characters, so each one
            // arrives as a committed input method string.
            QInputMethodEvent event;
            event.setCommitString(character);
            QApplication::sendEvent(&field, &event);
        }
    }
}

Cells ListCells(const CListCtrl& list, int columns)
{
    Cells cells;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::vector<std::string> line;
        for (int column = 0; column < columns; ++column)
            line.push_back(list.GetItemText(row, column).str());
        cells.push_back(std::move(line));
    }
    return cells;
}

void CategoryEditorFixture::typeName(const QString& text)
{
    nameField().clear();
    TypeInto(nameField(), text);
}

CString CategoryEditorFixture::nameText() const
{
    CString text;
    m_editor->GetDlgItemText(IDC_EDIT_CATEGORY_NAME, text);
    return text;
}

void CategoryEditorFixture::clickButton(int id)
{
    QTest::mouseClick(NativeWidget(*m_editor->GetDlgItem(id)), Qt::LeftButton);
}

void CategoryEditorFixture::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(list().viewport(), Qt::LeftButton, modifiers, rowCentre(row));
}

void CategoryEditorFixture::doubleClickAt(QPoint position)
{
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, position);
}

QPoint CategoryEditorFixture::rowCentre(int row)
{
    // Without the wait, the model might not yet have the row, and an invalid index would give an
    // empty rectangle. clickRow gets this wait through its call here; doubleClickAt takes a ready
    // position and does not wait.
    waitForList();
    return list().visualRect(list().model()->index(row, 1)).center();
}

Cells CategoryEditorFixture::rows() const
{
    return ListCells(m_editor->m_listCategories, 2);
}

Cells CategoryEditorFixture::table()
{
    Cells cells;
    // Read through the scratch database and not the list, so a test can compare what was stored
    // with what rows() shows.
    for (const auto& row : m_db->query("SELECT ID, CategoryName FROM Category ORDER BY ID"))
        cells.push_back({row.at(0).str(), row.at(1).str()});
    return cells;
}

void CategoryEditorFixture::waitForList()
{
    // On a timeout the macro records the failure and returns from this function only; the caller
    // carries on.
    QTRY_COMPARE(list().model()->rowCount(), m_editor->m_listCategories.GetItemCount());
}
