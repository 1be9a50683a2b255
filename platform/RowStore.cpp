#include "RowStore.h"

#include "ComError.h"

#include <limits>

void RowStore::reset(int columns)
{
    m_columns = columns;
    m_cells.clear();
    m_text.reset();
    m_sealed.reset();
    m_textUsed = 0;
    m_textCapacity = 0;
}

int RowStore::columnCount() const
{
    return m_columns;
}

std::size_t RowStore::rowCount() const
{
    return m_columns == 0 ? 0 : m_cells.size() / static_cast<std::size_t>(m_columns);
}

void RowStore::addNull()
{
    Cell cell{};
    cell.kind = Kind::Null;
    m_cells.push_back(cell);
}

void RowStore::addInteger(std::int64_t value)
{
    Cell cell{};
    cell.integer = value;
    cell.kind = Kind::Integer;
    m_cells.push_back(cell);
}

void RowStore::addReal(double value)
{
    Cell cell{};
    cell.real = value;
    cell.kind = Kind::Real;
    m_cells.push_back(cell);
}

char16_t* RowStore::textRoom(std::size_t read, std::size_t chars)
{
    const std::size_t needed = m_textUsed + read + chars + 1;
    if (needed > m_textCapacity) {
        std::size_t capacity = m_textCapacity ? m_textCapacity : 4096;
        while (capacity < needed)
            capacity *= 2;
        void* grown = std::realloc(m_text.get(), capacity * sizeof(char16_t));
        if (!grown)
            throw _com_error(E_OUTOFMEMORY);
        static_cast<void>(m_text.release());
        m_text.reset(static_cast<char16_t*>(grown));
        m_textCapacity = capacity;
    }
    return m_text.get() + m_textUsed;
}

void RowStore::addText(std::size_t chars)
{
    if (chars > std::numeric_limits<std::uint32_t>::max())
        throw _com_error(E_OUTOFMEMORY);
    Cell cell{};
    cell.offset = m_textUsed;
    cell.length = static_cast<std::uint32_t>(chars);
    cell.kind = Kind::Text;
    m_cells.push_back(cell);
    m_textUsed += chars;
}

void RowStore::seal()
{
    m_sealed = std::shared_ptr<const char16_t>(m_text.release(), FreeText());
}

_variant_t RowStore::value(std::size_t row, int column) const
{
    const Cell& cell = m_cells[row * static_cast<std::size_t>(m_columns) +
                               static_cast<std::size_t>(column)];
    switch (cell.kind) {
    case Kind::Text:
        if (cell.length == 0)
            return _variant_t(_bstr_t());
        return _variant_t(_bstr_t(m_sealed, m_sealed.get() + cell.offset, cell.length));
    case Kind::Integer:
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
