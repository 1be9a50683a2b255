#pragma once

// Rows of a query's result in flat arrays: a small record per value, the texts side by side in
// a shared block of UTF-8 and the numbers in a buffer, so reading a large result costs no
// allocation per value. An integer's decimal digits stand among the texts too, so that a
// row's values, read as text, lie one after another in the block, each followed by a NUL.

#include <cstdint>
#include <vector>

#include "GrowableBuffer.h"
#include "TextBlock.h"
#include "Variant.h"

class RowStore
{
public:
    RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    void reset(int columns);
    // Gives back every buffer, as when the store was made; texts that values still share keep
    // only the room they take.
    void release();
    int columnCount() const
    {
        return m_columns;
    }
    std::size_t rowCount() const
    {
        return m_rows;
    }

    void addNull();
    void addInteger(std::int64_t value);
    void addReal(double value);
    // Room for bytes more bytes of the text being read, after the ones already read; returns
    // where the text being read starts. The room may move with each call.
    char* textRoom(std::size_t read, std::size_t bytes);
    // Ends the text being read, of the given bytes. A NUL follows it in the buffer, so that
    // texts added one after another can be checked as one.
    void addText(std::size_t bytes);
    // The bytes the texts take in the buffer so far.
    std::size_t textBytes() const;
    // Whether the texts added since the buffer held the given bytes are well-formed UTF-8.
    bool textsWellFormedFrom(std::size_t bytes) const;
    // Ends the reading of a block of rows. The texts stay where they are, shared with the
    // values handed out, which may outlive the store; while they are, the next rows' texts
    // follow them in the same block until it is full.
    void seal();

    _variant_t value(std::size_t row, int column) const;
    // Adds the other store's rows from first on, their texts copied.
    void copyRows(const RowStore& other, std::size_t first);

private:
    static constexpr int kKindShift = 30;
    static constexpr std::uint32_t kLengthMask = (1u << kKindShift) - 1;

    enum class Kind : std::uint32_t
    {
        Null,
        Text,
        Integer,
        Real
    };
    // Where the value's text stands (a text, or an integer's digits): its block among the
    // store's, its place and its length, the kind taking the top two bits; a number's place
    // among the numbers.
    struct Cell
    {
        std::uint32_t where;
        std::uint32_t lengthAndKind;
        std::uint32_t number;
        std::uint32_t block;
    };
    union Number {
        std::int64_t integer;
        double real;
    };

    void addCell(Kind kind, std::size_t length = 0, std::size_t number = 0);
    void addBlock(std::size_t read, std::size_t bytes);
    void releaseBlocksBeforeLast();
    _bstr_t textAt(const Cell& cell) const;

    int m_columns = 0;
    std::size_t m_rows = 0;
    GrowableBuffer<Cell> m_cells;
    GrowableBuffer<Number> m_numbers;
    // The blocks that the rows' texts stand in, the last one being written; each shared with
    // the values handed out, this store holding a reference of its own. The last one is
    // reused for the next rows once none of them is left. The first is made with the first
    // text.
    std::vector<TextBlock*> m_blocks;
    // Where this store's texts start in the first block: the ones before belong to rows
    // already read.
    std::size_t m_start = 0;
    std::size_t m_textBytes = 0;
};

inline _bstr_t RowStore::textAt(const Cell& cell) const
{
    const std::size_t length = cell.lengthAndKind & kLengthMask;
    if (length == 0)
        return _bstr_t();
    TextBlock* block = m_blocks[cell.block];
    return _bstr_t(block, block->data() + cell.where, length);
}

inline _variant_t RowStore::value(std::size_t row, int column) const
{
    const Cell& cell =
        m_cells
            .data()[row * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column)];
    switch (static_cast<Kind>(cell.lengthAndKind >> kKindShift)) {
    case Kind::Text:
        return _variant_t(textAt(cell));
    case Kind::Integer:
        return _variant_t::IntegerWithDigits(m_numbers.data()[cell.number].integer, textAt(cell));
    case Kind::Real:
        return _variant_t(m_numbers.data()[cell.number].real);
    case Kind::Null:
        break;
    }
    return _variant_t::Null();
}
