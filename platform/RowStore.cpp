/*
 * Keeps a result as one flat run of equal-sized cells, row after row, with the texts packed into a
 * shared buffer that text cells refer to by offset and length. A result is built by reset, one add
 * call per cell and then seal; value reads it back, and its text values refer to that same buffer.
 */
#include "RowStore.h"

#include "ComError.h"

#include <limits>

RowStore::RowStore() : m_text(std::make_shared<GrowableBuffer<char16_t>>()) {}

void RowStore::reset(int columns)
{
    m_columns = columns;
    // Stays 0 until seal, so a result whose reading broke off shows no rows.
    m_rows = 0;
    m_cells.clear();
    // A buffer still shared with values of the last result is left to them.
    if (m_text.use_count() == 1)
        m_text->clear();
    else
        m_text = std::make_shared<GrowableBuffer<char16_t>>();
}

int RowStore::columnCount() const
{
    return m_columns;
}

std::size_t RowStore::rowCount() const
{
    return m_rows;
}

void RowStore::addNull()
{
    Cell cell{};
    cell.kind = Kind::Null;
    m_cells.append(&cell, 1);
}

void RowStore::addInteger(std::int64_t value)
{
    Cell cell{};
    cell.integer = value;
    cell.kind = Kind::Integer;
    m_cells.append(&cell, 1);
}

void RowStore::addReal(double value)
{
    Cell cell{};
    cell.real = value;
    cell.kind = Kind::Real;
    m_cells.append(&cell, 1);
}

char16_t* RowStore::textRoom(std::size_t read, std::size_t chars)
{
    // The characters read so far are not yet part of the buffer's size, so they are reserved
    // again, with one more for the ending null.
    return m_text->reserveMore(read + chars + 1);
}

void RowStore::addText(std::size_t chars)
{
    if (chars > std::numeric_limits<std::uint32_t>::max())
        throw _com_error(E_OUTOFMEMORY);
    Cell cell{};
    // Taken before grow: after 10 stored characters, a text of 4 gets offset 10.
    cell.offset = m_text->size();
    cell.length = static_cast<std::uint32_t>(chars);
    cell.kind = Kind::Text;
    m_cells.append(&cell, 1);
    m_text->grow(chars);
}

void RowStore::seal()
{
    m_rows = m_columns == 0 ? 0 : m_cells.size() / static_cast<std::size_t>(m_columns);
}

_variant_t RowStore::value(std::size_t row, int column) const
{
    // Row 2, column 1 of a 4-column result is cell 9. Neither index is checked, so both must be in
    // range.
    const Cell& cell =
        m_cells
            .data()[row * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column)];
    switch (cell.kind) {
    case Kind::Text:
        if (cell.length == 0)
            return _variant_t(_bstr_t());
        return _variant_t(_bstr_t(m_text, m_text->data() + cell.offset, cell.length));
    case Kind::Integer:
        // A number that fits becomes a 32-bit value whatever its column's type; only larger ones
        // stay 64-bit.
        if (cell.integer >= std::numeric_limits<std::int32_t>::min() &&
            cell.integer <= std::numeric_limits<std::int32_t>::max())
            return _variant_t(static_cast<std::int32_t>(cell.integer));
        return _variant_t::Int64(cell.integer);
    case Kind::Real:
        return _variant_t(cell.real);
    case Kind::Null:
        break;
    }
    return _variant_t::Null();
}
