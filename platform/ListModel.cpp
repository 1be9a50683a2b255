/*
 * Keeps two row counts apart: the rows stored in m_rows, which item calls see at once, and
 * m_announced, the leading rows the view knows of. Appending raises only the first and queues an
 * announcement that brings the second level with it. Qt requires changes to the visible rows to
 * stand between its begin and end calls, so m_announced changes only there.
 */
#include "ListModel.h"

#include <QMetaObject>

namespace {

// The byte range of cell column within a row's text, or npos when the row has fewer cells.
std::pair<std::size_t, std::size_t> cellRange(const std::string& row, int column)
{
    // For a row of "a", a null and "bc", column 1 gives {2, 2} and column 2 gives npos. An empty
    // row still has one cell, column 0 at {0, 0}.
    std::size_t start = 0;
    for (int i = 0; i < column; ++i) {
        const std::size_t separator = row.find('\0', start);
        if (separator == std::string::npos)
            return {std::string::npos, 0};
        start = separator + 1;
    }
    const std::size_t end = row.find('\0', start);
    return {start, (end == std::string::npos ? row.size() : end) - start};
}

} // namespace

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for the children of a cell, and a table has none. Stored rows not yet
    // announced must stay out of this count.
    return parent.isValid() ? 0 : m_announced;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_announced)
        return {};
    return QString::fromStdString(itemText(index.row(), index.column()));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= m_headings.size())
        return {};
    return m_headings[section];
}

int ListModel::insertColumn(int column, const QString& heading)
{
    column = std::clamp(column, 0, static_cast<int>(m_headings.size()));
    beginInsertColumns(QModelIndex(), column, column);
    m_headings.insert(column, heading);
    endInsertColumns();
    return column;
}

int ListModel::itemCount() const
{
    return static_cast<int>(m_rows.size());
}

int ListModel::insertItem(int row, const std::string& text)
{
    const int count = itemCount();
    if (row < 0)
        return -1;
    // Any position at or past the end appends: with 3 rows stored, row 10 is added as row 3, and 3
    // is returned.
    if (row >= count) {
        m_rows.push_back(text);
        scheduleAnnouncement();
        return count;
    }
    // The view must know the stored rows before one goes between them: with 2 of 5 announced, an
    // insertion at 4 would lie beyond the rows it has.
    announcePending();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, text);
    ++m_announced;
    endInsertRows();
    return row;
}

bool ListModel::setItemText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= itemCount() || column < 0)
        return false;
    std::string& cells = m_rows[static_cast<std::size_t>(row)];
    auto [start, length] = cellRange(cells, column);
    // Adds empty cells until the column exists: "a" gets two nulls before column 2 can be set.
    while (start == std::string::npos) {
        cells += '\0';
        std::tie(start, length) = cellRange(cells, column);
    }
    cells.replace(start, length, text);
    // An unannounced row needs no signal, as the view reads its text after the announcement.
    if (row < m_announced)
        emit dataChanged(index(row, column), index(row, column));
    return true;
}

std::string ListModel::itemText(int row, int column) const
{
    if (row < 0 || row >= itemCount() || column < 0)
        return {};
    const std::string& cells = m_rows[static_cast<std::size_t>(row)];
    const auto [start, length] = cellRange(cells, column);
    return start == std::string::npos ? std::string() : cells.substr(start, length);
}

void ListModel::deleteAllItems()
{
    beginResetModel();
    m_rows.clear();
    m_announced = 0;
    endResetModel();
}

void ListModel::scheduleAnnouncement()
{
    if (m_announcementScheduled)
        return;
    m_announcementScheduled = true;
    QMetaObject::invokeMethod(this, [this] { announcePending(); }, Qt::QueuedConnection);
}

void ListModel::announcePending()
{
    m_announcementScheduled = false;
    // The queued call may come after an insertion has announced the rows or a deletion has removed
    // them; there is then no range to announce.
    if (itemCount() <= m_announced)
        return;
    // The last row is inclusive: 2 announced of 5 stored announces rows 2 to 4.
    beginInsertRows(QModelIndex(), m_announced, itemCount() - 1);
    m_announced = itemCount();
    endInsertRows();
}
