#pragma once

// What the category editor's tests share: a scratch database behind the program's shared
// objects, reached through a settings file beside the test program, every message box
// recorded, and helpers that work the editor as a user does.

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QString>

#include "CategoryDlg.h"
#include "MessageBoxRecorder.h"
#include "ScratchDatabase.h"

class QLineEdit;
class QTableView;

using Cells = std::vector<std::vector<std::string>>;

// Types the text into the field: ASCII key by key, other characters as an input method
// commits them.
void TypeInto(QLineEdit& field, const QString& text);
// A list's rows as their first cells, read by logical column.
Cells ListCells(const CListCtrl& list, int columns);

class CategoryEditorFixture
{
public:
    CategoryEditorFixture();
    ~CategoryEditorFixture();

    // Connects the shared objects as start-up does.
    void connect();
    // Opens the editor without a modal run, its list on screen caught up with it.
    void open();
    // Adds the categories in turn, then connects and opens.
    void openOn(std::initializer_list<const char*> categories);

    ScratchDatabase& db();
    MessageBoxRecorder& boxes();
    CCategoryDlg& editor();
    QTableView& list();
    QLineEdit& nameField();

    // Empties the name field and types the text into it, as TypeInto does.
    void typeName(const QString& text);
    CString nameText() const;
    void clickButton(int id);
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClickAt(QPoint position);
    QPoint rowCentre(int row);
    // The list's rows as their ID and name cells, read by logical column.
    Cells rows() const;
    // The Category table as another connection reads it, ID and name, by ID.
    Cells table();

private:
    void waitForList();

    std::unique_ptr<ScratchDatabase> m_db;
    MessageBoxRecorder m_boxes;
    std::unique_ptr<CCategoryDlg> m_editor;
};
