#include "ListModel.h"

#include <algorithm>
#include <cstring>

#include <QMetaObject>

#include "TextBlock.h"

namespace {

// The byte range of cell column within a row's text; npos when the row has fewer cells.
std::pair<std::size_t, std::size_t> cellRange(std::string_view row, int column)
{
    std::size_t start = 0;
    for (int i = 0; i < column; ++i) {
        const std::size_t separator = row.find('\0', start);
        if (separator == std::string_view::npos)
            return {std::string_view::npos, 0};
        start = separator + 1;
    }
    const std::size_t end = row.find('\0', start);
    return {start, (end == std::string_view::npos ? row.size() : end) - start};
}

} // namespace

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

ListModel::~ListModel()
{
    releaseBlocks();
}

int ListModel::rowCount(const QModelIndex& parent) const
{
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
    const std::string_view text = itemText(index.row(), index.column());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

int ListModel::insertItem(int row, std::string_view text)
{
    if (row < 0)
        return -1;
    const Span span{m_text.size(), static_cast<std::uint32_t>(text.size()), 1, 0};
    m_text.append(text.data(), text.size());
    const int count = itemCount();
    if (row >= count) {
        m_rows.append(&span, 1);
        scheduleAnnouncement();
        return count;
    }
    announcePending();
    beginInsertRows(QModelIndex(), row, row);
    Span* rows = m_rows.reserveMore(1) - count;
    std::memmove(rows + row + 1, rows + row, static_cast<std::size_t>(count - row) * sizeof(Span));
    rows[row] = span;
    m_rows.grow(1);
    ++m_announced;
    endInsertRows();
    return row;
}

std::string_view ListModel::rowText(const Span& span) const
{
    const char* start =
        span.inBlock ? reinterpret_cast<const char*>(span.where) : m_text.data() + span.where;
    return std::string_view(start, span.length);
}

void ListModel::keepBlock(TextBlock* block)
{
    if (!m_blocks.empty() && m_blocks.back() == block)
        return;
    m_blocks.reserve(m_blocks.size() + 1);
    block->AddRef();
    m_blocks.push_back(block);
}

void ListModel::releaseBlocks()
{
    for (TextBlock* block : m_blocks)
        block->Release();
    m_blocks.clear();
}

// A new row's first cell, or the cell after a row's last one whose text follows that cell's
// and its NUL in the same block, leaves the row in the block: it holds the same bytes as the
// row copied into the buffer would.
bool ListModel::takeOver(Span& span, int column, std::string_view text, TextBlock* block)
{
    // A block of this text alone is not worth a reference per cell.
    if (block->data() == text.data() && block->size() == text.size() + 1)
        return false;
    if (!span.inBlock) {
        if (column != 0 || span.cells != 1 || span.length != 0)
            return false;
        keepBlock(block);
        span = Span{reinterpret_cast<std::uintptr_t>(text.data()),
                    static_cast<std::uint32_t>(text.size()), 1, 1};
        return true;
    }
    const std::string_view row = rowText(span);
    if (static_cast<std::uint32_t>(column) != span.cells || m_blocks.back() != block ||
        text.data() != row.data() + row.size() + 1 || row.data()[row.size()] != '\0')
        return false;
    span.length = static_cast<std::uint32_t>(text.data() + text.size() - row.data());
    ++span.cells;
    return true;
}

// A row at the end of the buffer is edited where it stands, any other row moves to the end
// first, a row in a block as well. Filling a list sets each row's cells in turn, and each then
// only adds to the end.
void ListModel::editRow(Span& span, int column, std::string_view text)
{
    if (span.inBlock || span.where + span.length != m_text.size()) {
        const std::string moved(rowText(span));
        if (!span.inBlock)
            m_unused += span.length;
        span.where = m_text.size();
        span.inBlock = 0;
        m_text.append(moved.data(), moved.size());
    }
    const auto cells = static_cast<std::uint32_t>(column) + 1;
    if (cells > span.cells) {
        const std::size_t separators = cells - span.cells;
        std::fill_n(m_text.reserveMore(separators), separators, '\0');
        m_text.grow(separators);
        m_text.append(text.data(), text.size());
        span.cells = cells;
    } else if (cells == span.cells) {
        // The row's last cell, at the end of the buffer: cut it off and add the new text.
        const auto [start, length] = cellRange(rowText(span), column);
        m_text.resize(span.where + start);
        m_text.append(text.data(), text.size());
    } else {
        std::string row(rowText(span));
        const auto [start, length] = cellRange(row, column);
        row.replace(start, length, text);
        m_text.resize(span.where);
        m_text.append(row.data(), row.size());
    }
    span.length = static_cast<std::uint32_t>(m_text.size() - span.where);
}

bool ListModel::setItemText(int row, int column, std::string_view text, TextBlock* block)
{
    if (row < 0 || row >= itemCount() || column < 0)
        return false;
    Span& span = m_rows.data()[row];
    if (!block || text.empty() || !takeOver(span, column, text, block)) {
        editRow(span, column, text);
        compactIfWasteful();
    }
    if (row < m_announced)
        emit dataChanged(index(row, column), index(row, column));
    return true;
}

std::string_view ListModel::itemText(int row, int column) const
{
    if (row < 0 || row >= itemCount() || column < 0)
        return {};
    const std::string_view cells = rowText(m_rows.data()[row]);
    const auto [start, length] = cellRange(cells, column);
    return start == std::string_view::npos ? std::string_view() : cells.substr(start, length);
}

void ListModel::compactIfWasteful()
{
    if (m_unused < 4096 || m_unused < m_text.size() / 2)
        return;
    std::string compact;
    compact.reserve(m_text.size() - m_unused);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Span& span = m_rows.data()[i];
        if (span.inBlock)
            continue;
        const std::size_t offset = compact.size();
        compact += rowText(span);
        span.where = offset;
    }
    m_text.clear();
    m_text.append(compact.data(), compact.size());
    m_unused = 0;
}

void ListModel::deleteAllItems()
{
    beginResetModel();
    m_rows.clear();
    m_text.clear();
    releaseBlocks();
    m_unused = 0;
    m_announced = 0;
    endResetModel();
}

void ListModel::scheduleAnnouncement()
{
    if (m_announcementScheduled)
        return;
    m_announcementScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { announcePending(); }, Qt::QueuedConnection);
}

void ListModel::announcePending()
{
    m_announcementScheduled = false;
    if (itemCount() <= m_announced)
        return;
    beginInsertRows(QModelIndex(), m_announced, itemCount() - 1);
    m_announced = itemCount();
    endInsertRows();
}
