#pragma once

// The list view control in report view, with the list view's selection mark: the row from
// which the current selection starts, set by a click or a key move without Shift. The row that
// the view makes current of its own accord, as when it gains the focus, marks nothing.

#include <functional>

#include <QTableView>

#include "ListModel.h"

class ListView : public QTableView
{
    Q_OBJECT

public:
    explicit ListView(QWidget* parent);

    ListModel& listModel()
    {
        return m_model;
    }
    int selectionMark() const;
    void resetSelectionMark();
    // Applies the window style (LVS_) and extended style (LVS_EX_) bits that the view honours.
    void applyStyles(unsigned long style, unsigned long extendedStyle);
    unsigned long extendedStyle() const;

    // Raised for a double-click anywhere in the list, after the view has handled the click.
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    ListModel m_model;
    int m_mark = -1;
    unsigned long m_extendedStyle = 0;
};
