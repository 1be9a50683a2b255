#include "ListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "WinStyles.h"

ListView::ListView(QWidget* parent) : QTableView(parent), m_model(this)
{
    setModel(&m_model);
    verticalHeader()->hide();
    // Rows as high as the list's font, as a report view draws them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    applyStyles(0, 0);
}

int ListView::selectionMark() const
{
    return m_mark;
}

void ListView::resetSelectionMark()
{
    m_mark = -1;
}

void ListView::applyStyles(unsigned long style, unsigned long extendedStyle)
{
    m_extendedStyle = extendedStyle;
    setEditTriggers((style & LVS_EDITLABELS) ? QAbstractItemView::SelectedClicked
                                             : QAbstractItemView::NoEditTriggers);
    // Without LVS_SHOWSELALWAYS the selection fades when the list loses the focus.
    QPalette colours = palette();
    const QPalette::ColorGroup shown =
        (style & LVS_SHOWSELALWAYS) ? QPalette::Active : QPalette::Disabled;
    colours.setBrush(QPalette::Inactive, QPalette::Highlight,
                     colours.brush(shown, QPalette::Highlight));
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(shown, QPalette::HighlightedText));
    setPalette(colours);

    setShowGrid(extendedStyle & LVS_EX_GRIDLINES);
    horizontalHeader()->setSectionsMovable(extendedStyle & LVS_EX_HEADERDRAGDROP);
    setSelectionBehavior((extendedStyle & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                                : QAbstractItemView::SelectItems);
    // One-click activation comes with hot tracking: the row under the pointer is highlighted.
    setMouseTracking(extendedStyle & LVS_EX_ONECLICKACTIVATE);
}

unsigned long ListView::extendedStyle() const
{
    return m_extendedStyle;
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    const QModelIndex pressed = indexAt(event->position().toPoint());
    if (pressed.isValid() && !(event->modifiers() & Qt::ShiftModifier))
        m_mark = pressed.row();
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (onDoubleClick)
        onDoubleClick();
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    const bool moved = after.isValid() && (!before.isValid() || after.row() != before.row());
    if (moved && !(event->modifiers() & Qt::ShiftModifier))
        m_mark = after.row();
}

// A report view's Home and End go to the first and the last row, where a table's go to the
// first and the last column of the row; the key's own modifiers still decide the selection.
QModelIndex ListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}
