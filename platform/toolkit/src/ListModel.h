#pragma once

// The rows of a report-view list, kept compactly: every row is one UTF-8 text with its cells
// separated by null characters, and the rows stand side by side in one buffer. A row filled
// from texts that already stand that way in a shared block, as a recordset's row does, stays
// there instead: the list keeps a reference to the block, and the row is copied into the
// buffer only when it is edited. New rows are announced to the view in one batch when the
// program returns to the event loop, so filling a large list costs the view one update.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "GrowableBuffer.h"

class TextBlock;

class ListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ListModel(QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int insertColumn(int column, const QString& heading);
    // Called for every cell the program sets, so kept where the compiler can inline it.
    int itemCount() const
    {
        return static_cast<int>(m_rows.size());
    }
    ~ListModel() override;

    int insertItem(int row, std::string_view text);
    // The text may stand in block, which then holds it followed by a NUL.
    bool setItemText(int row, int column, std::string_view text, TextBlock* block = nullptr);
    std::string_view itemText(int row, int column) const;
    void deleteAllItems();

private:
    // A row in the buffer at offset, or in one of the blocks at the address.
    struct Span
    {
        std::uintptr_t where;
        std::uint32_t length;
        std::uint32_t cells : 31;
        std::uint32_t inBlock : 1;
    };

    std::string_view rowText(const Span& span) const;
    bool takeOver(Span& span, int column, std::string_view text, TextBlock* block);
    void keepBlock(TextBlock* block);
    void releaseBlocks();
    void editRow(Span& span, int column, std::string_view text);
    void compactIfWasteful();
    void scheduleAnnouncement();
    void announcePending();

    QStringList m_headings;
    GrowableBuffer<char> m_text;
    // The blocks that rows stand in, each with a reference of the list's.
    std::vector<TextBlock*> m_blocks;
    // Grown in place where the allocator can, so that a long list never holds two copies.
    GrowableBuffer<Span> m_rows;
    std::size_t m_unused = 0;
    int m_announced = 0;
    bool m_announcementScheduled = false;
};
