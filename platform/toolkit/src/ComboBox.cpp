/*
 * Each method fetches the Qt combo box behind the window through box and works on it directly, so
 * no second copy of items or selection is kept here. The number attached to an item is stored as a
 * qint64 in Qt's item data, and positions are Qt's own indexes, which shift when an item is
 * inserted before them.
 */
#include "ComboBox.h"

#include <stdexcept>

#include <QCollator>
#include <QComboBox>

#include "WndImpl.h"

namespace {

// Throws while the window has no widget or one of another kind, so the methods below need a built
// dialog.
QComboBox& box(const CWnd& window)
{
    auto* combo = qobject_cast<QComboBox*>(window.impl().widget.data());
    if (!combo)
        throw std::logic_error("the control is not attached to a window");
    return *combo;
}

int sortedPosition(const QComboBox& combo, const QString& text)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    int position = 0;
    // Passing equal texts puts a duplicate after those already there: "b" added to a, B, c gets
    // position 2. The items must already be in this order.
    while (position < combo.count() && collator.compare(combo.itemText(position), text) <= 0)
        ++position;
    return position;
}

} // namespace

void CComboBox::ResetContent()
{
    box(*this).clear();
}

int CComboBox::AddString(const char* text)
{
    QComboBox& combo = box(*this);
    const QString item = QString::fromUtf8(text ? text : "");
    const int position = (GetStyle() & CBS_SORT) ? sortedPosition(combo, item) : combo.count();
    // Read before the insertion so that the same item stays selected: with item 2 selected,
    // inserting at 1 moves the selection to 3, and inserting at 3 leaves it at 2.
    const int selected = combo.currentIndex();
    combo.insertItem(position, item, QVariant::fromValue<qint64>(0));
    // Qt selects the first item put into an empty box; a drop-down list does not.
    combo.setCurrentIndex(selected < 0 ? -1 : (selected >= position ? selected + 1 : selected));
    return position;
}

int CComboBox::GetCount() const
{
    return box(*this).count();
}

CString CComboBox::GetLBText(int index) const
{
    return CString(box(*this).itemText(index).toStdString());
}

int CComboBox::SetItemData(int index, std::intptr_t data)
{
    QComboBox& combo = box(*this);
    if (index < 0 || index >= combo.count())
        return CB_ERR;
    combo.setItemData(index, QVariant::fromValue<qint64>(data));
    return 0;
}

std::intptr_t CComboBox::GetItemData(int index) const
{
    const QComboBox& combo = box(*this);
    // A stored value of -1 cannot be told from this error.
    if (index < 0 || index >= combo.count())
        return CB_ERR;
    return static_cast<std::intptr_t>(combo.itemData(index).toLongLong());
}

int CComboBox::GetCurSel() const
{
    return box(*this).currentIndex();
}

int CComboBox::SetCurSel(int index)
{
    QComboBox& combo = box(*this);
    if (index < 0 || index >= combo.count()) {
        combo.setCurrentIndex(-1);
        // Clearing with -1 returns CB_ERR too, so that result does not by itself mean a mistake.
        return CB_ERR;
    }
    combo.setCurrentIndex(index);
    return index;
}

int CComboBox::FindString(int start, const char* text) const
{
    const QComboBox& combo = box(*this);
    const QString prefix = QString::fromUtf8(text ? text : "");
    const int count = combo.count();
    // With 4 items, start 1 searches 2, 3, 0, 1, so the start item comes last; start 3 gives 4,
    // which the modulo turns into 0.
    const int first = start < 0 || start >= count ? 0 : start + 1;
    for (int step = 0; step < count; ++step) {
        const int index = (first + step) % count;
        if (combo.itemText(index).startsWith(prefix, Qt::CaseInsensitive))
            return index;
    }
    return CB_ERR;
}
