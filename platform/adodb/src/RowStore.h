#pragma once

// Rows of a query's result in flat arrays: an eight-byte record per value, the texts side
// by side in one buffer of UTF-8 and the numbers in another, so reading a large result costs
// no allocation per value.

#include <cstdint>
#include <limits>

#include "GrowableBuffer.h"
#include "Variant.h"

class RowStore
{
public:
    RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore();

    void reset(int columns);
    // Gives back every buffer, as when the store was made.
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
    // Ends the reading: from here on the texts stay where they are, shared with the values
    // handed out, which may outlive the store.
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
    // Where the value stands (a text's first character, or a number's place) and, for a text,
    // its length; the kind takes the top two bits.
    struct Cell
    {
        std::uint32_t where;
        std::uint32_t lengthAndKind;
    };
    union Number {
        std::int64_t integer;
        double real;
    };

    // The texts, shared with the values that stand in them.
    class TextBuffer : public IUnknown
    {
    public:
        GrowableBuffer<char> bytes;
    };

    void addCell(Kind kind, std::size_t where, std::size_t length = 0);
    bool textsShared() const;
    void replaceTextBuffer();

    int m_columns = 0;
    std::size_t m_rows = 0;
    GrowableBuffer<Cell> m_cells;
    GrowableBuffer<Number> m_numbers;
    // Shared with the values handed out, this store holding a reference of its own; reused
    // for the next result once none of them is left.
    TextBuffer* m_text = nullptr;
};

inline _variant_t RowStore::value(std::size_t row, int column) const
{
    const Cell& cell =
        m_cells
            .data()[row * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column)];
    const std::size_t length = cell.lengthAndKind & kLengthMask;
    switch (static_cast<Kind>(cell.lengthAndKind >> kKindShift)) {
    case Kind::Text:
        if (length == 0)
            return _variant_t(_bstr_t());
        return _variant_t(_bstr_t(m_text, m_text->bytes.data() + cell.where, length));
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
