/*
 * Keeps a result's rows as a flat run of cells, with numbers and texts in buffers of their own
 * that the cells point into. Values are appended column by column, and seal then turns the cell
 * count into rows. The text buffer is reference-counted, so values can outlive the store's use of
 * it.
 */
#include "RowStore.h"

#include <algorithm>
#include <limits>

#include "CodePage.h"
#include "ComError.h"

RowStore::RowStore() : m_text(new TextBuffer) {}

RowStore::~RowStore()
{
    m_text->Release();
}

void RowStore::replaceTextBuffer()
{
    // Allocated first, so that a failed allocation leaves the store its old buffer.
    TextBuffer* fresh = new TextBuffer;
    m_text->Release();
    m_text = fresh;
}

bool RowStore::textsShared() const
{
    // The references besides this store's own are the values'.
    const unsigned long references = m_text->AddRef();
    m_text->Release();
    // The count includes the store's reference and the one just added: 2 means unshared, 3 means
    // one value holds the buffer.
    return references > 2;
}

void RowStore::reset(int columns)
{
    m_columns = columns;
    m_rows = 0;
    m_cells.clear();
    m_numbers.clear();
    // A buffer still shared with values of the last result is left to them.
    if (textsShared())
        replaceTextBuffer();
    else
        m_text->bytes.clear();
}

void RowStore::release()
{
    reset(0);
    m_cells.release();
    m_numbers.release();
    replaceTextBuffer();
}

void RowStore::addCell(Kind kind, std::size_t where, std::size_t length)
{
    // Offset and length must fit their packed fields, or the cell would point at other data.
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
    // The cell takes the index the number is about to get, so it is added first.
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

char* RowStore::textRoom(std::size_t read, std::size_t bytes)
{
    // One byte more than asked leaves room for the terminator that addText writes.
    return m_text->bytes.reserveMore(read + bytes + 1);
}

void RowStore::addText(std::size_t bytes)
{
    GrowableBuffer<char>& buffer = m_text->bytes;
    addCell(Kind::Text, buffer.size(), bytes);
    // The zero is stored but not counted in the cell: 3 bytes at offset 10 put it at 13, and the
    // next text starts at 14.
    buffer.data()[buffer.size() + bytes] = '\0';
    buffer.grow(bytes + 1);
}

std::size_t RowStore::textBytes() const
{
    return m_text->bytes.size();
}

bool RowStore::textsWellFormedFrom(std::size_t bytes) const
{
    const GrowableBuffer<char>& buffer = m_text->bytes;
    // The terminators are checked too, so a sequence cut off at one text's end cannot be completed
    // by the next.
    return IsWellFormedUtf8(std::string_view(buffer.data() + bytes, buffer.size() - bytes));
}

void RowStore::seal()
{
    // Division drops an unfinished row: 11 cells in 4 columns make 2 rows.
    m_rows = m_columns == 0 ? 0 : m_cells.size() / static_cast<std::size_t>(m_columns);
}

void RowStore::copyRows(const RowStore& other, std::size_t first)
{
    const auto columns = static_cast<std::size_t>(other.m_columns);
    // Only sealed rows are copied, and none when first is at or past their end.
    for (std::size_t i = first * columns; i < other.m_rows * columns; ++i) {
        const Cell& cell = other.m_cells.data()[i];
        const std::size_t length = cell.lengthAndKind & kLengthMask;
        switch (static_cast<Kind>(cell.lengthAndKind >> kKindShift)) {
        case Kind::Text:
            std::copy_n(other.m_text->bytes.data() + cell.where, length, textRoom(0, length));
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
