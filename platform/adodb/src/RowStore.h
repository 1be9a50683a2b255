#pragma once

// Rows of a query's result in flat arrays: an eight-byte record per value, the texts side
// by side in one UTF-16 buffer and the numbers in another, so reading a large result costs no
// allocation per value.

#include <cstdint>
#include <memory>

#include "GrowableBuffer.h"
#include "Variant.h"

class RowStore
{
public:
    RowStore();

    void reset(int columns);
    // Gives back every buffer, as when the store was made.
    void release();
    int columnCount() const;
    std::size_t rowCount() const;

    void addNull();
    void addInteger(std::int64_t value);
    void addReal(double value);
    // Room for chars more characters of the text being read, after the ones already read;
    // returns where the text being read starts. The room may move with each call.
    char16_t* textRoom(std::size_t read, std::size_t chars);
    void addText(std::size_t chars);
    // Ends the reading: from here on the texts stay where they are, shared with the values
    // handed out, which may outlive the store.
    void seal();

    _variant_t value(std::size_t row, int column) const;
    // Adds the other store's rows from first on, their texts copied.
    void copyRows(const RowStore& other, std::size_t first);

private:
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

    void addCell(Kind kind, std::size_t where, std::size_t length = 0);

    int m_columns = 0;
    std::size_t m_rows = 0;
    GrowableBuffer<Cell> m_cells;
    GrowableBuffer<Number> m_numbers;
    // Shared with the values handed out; reused for the next result once none is left.
    std::shared_ptr<GrowableBuffer<char16_t>> m_text;
};
