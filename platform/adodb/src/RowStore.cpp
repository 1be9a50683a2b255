#include "RowStore.h"

#include <algorithm>
#include <limits>

#include "ComError.h"

namespace {

constexpr int kKindShift = 30;
constexpr std::uint32_t kLengthMask = (1u << kKindShift) - 1;

} // namespace

RowStore::RowStore() : m_text(std::make_shared<GrowableBuffer<char16_t>>()) {}

void RowStore::reset(int columns)
{
    m_columns = columns;
    m_rows = 0;
    m_cells.clear();
    m_numbers.clear();
    // A buffer still shared with values of the last result is left to them.
    if (m_text.use_count() == 1)
        m_text->clear();
    else
        m_text = std::make_shared<GrowableBuffer<char16_t>>();
}

void RowStore::release()
{
    reset(0);
    m_cells.release();
    m_numbers.release();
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

void RowStore::addCell(Kind kind, std::size_t where, std::size_t length)
{
    if (where > std::numeric_limits<std::uint32_t>::max() || length > kLengthMask)
        throw _com_error(E_OUTOFMEMORY);
    const Cell cell{static_cast<std::uint32_t>(where),
                    static_cast<std::uint32_t>(length) |
                        (static_cast<std::uint32_t>(kind) << kKindShift)};
    m_cells.append(&cell, 1);
}

void RowStore::addNull()
{
    addCell(Kind::Null, 0);
}

void RowStore::addInteger(std::int64_t value)
{
    Number number{};
    number.integer = value;
    addCell(Kind::Integer, m_numbers.size());
    m_numbers.append(&number, 1);
}

void RowStore::addReal(double value)
{
    Number number{};
    number.real = value;
    addCell(Kind::Real, m_numbers.size());
    m_numbers.append(&number, 1);
}

char16_t* RowStore::textRoom(std::size_t read, std::size_t chars)
{
    return m_text->reserveMore(read + chars + 1);
}

void RowStore::addText(std::size_t chars)
{
    addCell(Kind::Text, m_text->size(), chars);
    m_text->grow(chars);
}

void RowStore::seal()
{
    m_rows = m_columns == 0 ? 0 : m_cells.size() / static_cast<std::size_t>(m_columns);
}

_variant_t RowStore::value(std::size_t row, int column) const
{
    const Cell& cell =
        m_cells
            .data()[row * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column)];
    const std::size_t length = cell.lengthAndKind & kLengthMask;
    switch (static_cast<Kind>(cell.lengthAndKind >> kKindShift)) {
    case Kind::Text:
        if (length == 0)
            return _variant_t(_bstr_t());
        return _variant_t(_bstr_t(m_text, m_text->data() + cell.where, length));
    case Kind::Integer: {
        const std::int64_t integer = m_numbers.data()[cell.where].integer;
        if (integer >= std::numeric_limits<std::int32_t>::min() &&
            integer <= std::numeric_limits<std::int32_t>::max())
            return _variant_t(static_cast<std::int32_t>(integer));
        return _variant_t::Int64(integer);
    }
    case Kind::Real:
        return _variant_t(m_numbers.data()[cell.where].real);
    case Kind::Null:
        break;
    }
    return _variant_t::Null();
}

void RowStore::copyRows(const RowStore& other, std::size_t first)
{
    const auto columns = static_cast<std::size_t>(other.m_columns);
    for (std::size_t i = first * columns; i < other.m_rows * columns; ++i) {
        const Cell& cell = other.m_cells.data()[i];
        const std::size_t length = cell.lengthAndKind & kLengthMask;
        switch (static_cast<Kind>(cell.lengthAndKind >> kKindShift)) {
        case Kind::Text:
            std::copy_n(other.m_text->data() + cell.where, length, textRoom(0, length));
            addText(length);
            break;
        case Kind::Integer:
            addInteger(other.m_numbers.data()[cell.where].integer);
            break;
        case Kind::Real:
            addReal(other.m_numbers.data()[cell.where].real);
            break;
        case Kind::Null:
            addNull();
            break;
        }
    }
    seal();
}
