#include "ResultReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AdoErrors.h"
#include "CodePage.h"

namespace {

// A first read this long takes almost every value of the program's tables in one call.
constexpr std::size_t kFirstChunkUnits = 512;

ColumnKind kindOf(const Odbc::Handle& statement, SQLUSMALLINT column)
{
    SQLLEN type = 0;
    statement.check(SQLColAttributeW(statement.get(), column, SQL_DESC_CONCISE_TYPE, nullptr, 0,
                                     nullptr, &type));
    return ColumnKindOf(type);
}

void readInteger(const Odbc::Handle& statement, SQLUSMALLINT column, RowStore& rows)
{
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    statement.check(SQLGetData(statement.get(), column, SQL_C_SBIGINT, &value, 0, &indicator));
    indicator == SQL_NULL_DATA ? rows.addNull() : rows.addInteger(value);
}

// A text that the program's texts cannot hold as it came, in the column numbered from 1.
struct MalformedText
{
    SQLUSMALLINT column;
    const char* why;
};

constexpr const char* kNotUtf8 = "is not well-formed UTF-8";
constexpr const char* kLoneSurrogate = "holds half of a UTF-16 pair without the other half";
constexpr const char* kNulInside = "holds a NUL character, at which the program's texts end";

// The column's name as the result gives it, for a failure line; empty when it has none.
std::string columnName(const Odbc::Handle& statement, SQLUSMALLINT column)
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(statement.get(), column, SQL_DESC_NAME, name, sizeof name,
                                        &bytes, nullptr)))
        return {};
    const std::size_t units = std::min<std::size_t>(bytes / sizeof(SQLWCHAR), std::size(name) - 1);
    return WideToMultiByte(std::u16string_view(reinterpret_cast<const char16_t*>(name), units));
}

// Ends the reading of a result whose row, numbered from 1, holds the text.
[[noreturn]] void refuse(const Odbc::Handle& statement, std::size_t row, const MalformedText& text)
{
    const std::string name = columnName(statement, text.column);
    throw _com_error(DB_E_CANTCONVERTVALUE, "the text in column " + std::to_string(text.column) +
                                                (name.empty() ? "" : " (" + name + ")") +
                                                " of row " + std::to_string(row) + " " + text.why);
}

// The same for the first text that is not well-formed UTF-8 among the last rows added to the
// store, which follow the rows of the result read before them.
[[noreturn]] void refuseMalformedUtf8(const Odbc::Handle& statement, const RowStore& rows,
                                      std::size_t added, std::size_t readBefore)
{
    const std::size_t first = rows.rowCount() - added;
    for (std::size_t row = first; row < rows.rowCount(); ++row) {
        for (int column = 0; column < rows.columnCount(); ++column) {
            const _variant_t value = rows.value(row, column);
            if (value.vt() == VT_BSTR && !IsWellFormedUtf8(value.text().narrow()))
                refuse(statement, readBefore + row - first + 1,
                       {static_cast<SQLUSMALLINT>(column + 1), kNotUtf8});
        }
    }
    throw _com_error(DB_E_CANTCONVERTVALUE, "a text of the result is not well-formed UTF-8");
}

void readReal(const Odbc::Handle& statement, SQLUSMALLINT column, RowStore& rows)
{
    double value = 0;
    SQLLEN indicator = 0;
    statement.check(SQLGetData(statement.get(), column, SQL_C_DOUBLE, &value, 0, &indicator));
    indicator == SQL_NULL_DATA ? rows.addNull() : rows.addReal(value);
}

// Reads a text with SQLGetData in pieces into the room that roomFor(read, units) gives: where
// the text starts, with room for units more after the read ones. A long value arrives in
// several calls, each continuing where the previous one stopped. Returns the units read, or
// false in found for a null.
template <class Unit, class Room>
std::size_t readPieces(const Odbc::Handle& statement, SQLUSMALLINT column, SQLSMALLINT cType,
                       Room roomFor, bool& found)
{
    std::size_t read = 0;
    std::size_t room = kFirstChunkUnits;
    found = true;
    for (;;) {
        Unit* text = roomFor(read, room);
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            statement.check(SQLGetData(statement.get(), column, cType, text + read,
                                       static_cast<SQLLEN>((room + 1) * sizeof(Unit)), &indicator));
        if (indicator == SQL_NULL_DATA) {
            found = false;
            return 0;
        }
        if (rc == SQL_NO_DATA)
            return read;
        const bool more =
            indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) / sizeof(Unit) > room;
        if (rc == SQL_SUCCESS_WITH_INFO && more) {
            const std::size_t left =
                indicator == SQL_NO_TOTAL ? room : indicator / sizeof(Unit) - room;
            read += room;
            room = std::max<std::size_t>(left, kFirstChunkUnits);
            continue;
        }
        return read + static_cast<std::size_t>(indicator) / sizeof(Unit);
    }
}

} // namespace

// The texts of a result on their way into the row store, which keeps UTF-8: UTF-8 from the
// driver is kept as it comes, and checked to be well-formed a block of rows at a time unless
// it was before; UTF-16 is turned into UTF-8.
class TextReader
{
public:
    explicit TextReader(DriverTransfer transfer)
        : m_utf8(transfer.utf8Texts), m_check(transfer.utf8Texts && !transfer.checkedBefore)
    {}

    SQLSMALLINT cType() const
    {
        return m_utf8 ? SQL_C_CHAR : SQL_C_WCHAR;
    }
    std::size_t unitSize() const
    {
        return m_utf8 ? sizeof(char) : sizeof(SQLWCHAR);
    }

    // Stores a text of the column that came whole in a buffer. A wide text that holds a
    // surrogate without its pair could only be stored changed, and a modify would write the
    // change back: it fails the reading, as UTF-8 that is not well-formed does. So does one with
    // a NUL inside, which the program's texts end at: shown cut, it would be written back cut.
    // (Of the drivers that hand over UTF-8, SQLite's ends a text at its NUL itself, and
    // PostgreSQL keeps none.)
    void store(const void* text, std::size_t bytes, SQLUSMALLINT column, RowStore& rows)
    {
        if (!m_utf8) {
            // Turned into UTF-8 straight in the row store, at most three bytes a unit.
            const std::u16string_view wide(static_cast<const char16_t*>(text),
                                           bytes / sizeof(char16_t));
            if (wide.find(u'\0') != std::u16string_view::npos)
                throw MalformedText{column, kNulInside};
            const std::optional<std::size_t> narrow =
                WideToMultiByte(wide, rows.textRoom(0, wide.size() * 3));
            if (!narrow)
                throw MalformedText{column, kLoneSurrogate};
            rows.addText(*narrow);
            return;
        }
        std::memcpy(rows.textRoom(0, bytes), text, bytes);
        rows.addText(bytes);
    }

    // Reads a text with SQLGetData and stores it.
    void read(const Odbc::Handle& statement, SQLUSMALLINT column, RowStore& rows)
    {
        bool found = true;
        if (m_utf8) {
            const std::size_t bytes = readPieces<char>(
                statement, column, SQL_C_CHAR,
                [&](std::size_t read, std::size_t units) { return rows.textRoom(read, units); },
                found);
            found ? rows.addText(bytes) : rows.addNull();
            return;
        }
        // The room only grows, so that no text pays for filling it.
        const std::size_t units = readPieces<char16_t>(
            statement, column, SQL_C_WCHAR,
            [&](std::size_t read, std::size_t more) {
                if (m_wide.size() < read + more + 1)
                    m_wide.resize(read + more + 1);
                return m_wide.data();
            },
            found);
        if (!found) {
            rows.addNull();
            return;
        }
        store(m_wide.data(), units * sizeof(char16_t), column, rows);
    }

    // Whether the UTF-8 from the driver added since the store held the given bytes of text is
    // well-formed: the texts turned from UTF-16 are.
    bool addedWellFormed(const RowStore& rows, std::size_t textBytesBefore) const
    {
        return !m_check || rows.textsWellFormedFrom(textBytesBefore);
    }

private:
    const bool m_utf8;
    const bool m_check;
    std::u16string m_wide;
};

// The columns bound to arrays of buffers that each fetch fills for a block of rows (or one),
// in one call; a text longer than its buffer is read again whole with SQLGetData, which the
// driver allows on bound columns, and in a block once positioned on its row.
class BoundColumns
{
public:
    BoundColumns(const Odbc::Handle& statement, const std::vector<ColumnKind>& kinds,
                 TextReader& texts, std::size_t rowsPerFetch)
        : m_statement(statement), m_kinds(kinds), m_texts(texts), m_rows(rowsPerFetch),
          m_textRoom((kBoundTextUnits + 1) * texts.unitSize()), m_indicators(kinds.size() * m_rows),
          m_numbers(kinds.size() * m_rows), m_buffers(kinds.size() * m_rows * m_textRoom),
          m_status(m_rows)
    {
        if (m_rows > 1) {
            statement.check(SQLSetStmtAttrW(statement.get(), SQL_ATTR_ROW_ARRAY_SIZE,
                                            reinterpret_cast<SQLPOINTER>(m_rows), 0));
            statement.check(
                SQLSetStmtAttrW(statement.get(), SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0));
            statement.check(
                SQLSetStmtAttrW(statement.get(), SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0));
        }
        for (SQLUSMALLINT column = 1; column <= kinds.size(); ++column)
            bind(column);
    }

    // Moves to the next row, fetching the next block when this one is read; false at the end.
    bool next()
    {
        if (++m_row < m_fetched)
            return true;
        if (m_statement.check(SQLFetch(m_statement.get())) == SQL_NO_DATA)
            return false;
        if (m_rows == 1)
            m_fetched = 1;
        m_row = 0;
        return m_fetched > 0;
    }

    void store(RowStore& rows) const
    {
        if (m_status[m_row] == SQL_ROW_ERROR)
            m_statement.check(SQL_ERROR);
        for (std::size_t i = 0; i < m_kinds.size(); ++i) {
            const std::size_t cell = i * m_rows + m_row;
            const SQLLEN indicator = m_indicators[cell];
            if (indicator == SQL_NULL_DATA) {
                rows.addNull();
                continue;
            }
            switch (m_kinds[i]) {
            case ColumnKind::Integer:
                rows.addInteger(m_numbers[cell].integer);
                break;
            case ColumnKind::Real:
                rows.addReal(m_numbers[cell].real);
                break;
            case ColumnKind::Text:
                storeText(i, indicator, rows);
                break;
            }
        }
    }

private:
    union Number {
        SQLBIGINT integer;
        double real;
    };

    void bind(SQLUSMALLINT column)
    {
        const std::size_t i = column - 1;
        SQLLEN* indicators = m_indicators.data() + i * m_rows;
        Number* numbers = m_numbers.data() + i * m_rows;
        switch (m_kinds[i]) {
        case ColumnKind::Integer:
            m_statement.check(SQLBindCol(m_statement.get(), column, SQL_C_SBIGINT, numbers,
                                         sizeof(Number), indicators));
            break;
        case ColumnKind::Real:
            m_statement.check(SQLBindCol(m_statement.get(), column, SQL_C_DOUBLE, numbers,
                                         sizeof(Number), indicators));
            break;
        case ColumnKind::Text:
            m_statement.check(SQLBindCol(m_statement.get(), column, m_texts.cType(), text(i, 0),
                                         static_cast<SQLLEN>(m_textRoom), indicators));
            break;
        }
    }

    char* text(std::size_t column, std::size_t row)
    {
        return m_buffers.data() + (column * m_rows + row) * m_textRoom;
    }
    const char* text(std::size_t column, std::size_t row) const
    {
        return m_buffers.data() + (column * m_rows + row) * m_textRoom;
    }

    void storeText(std::size_t column, SQLLEN indicator, RowStore& rows) const
    {
        if (indicator != SQL_NO_TOTAL &&
            static_cast<std::size_t>(indicator) <= kBoundTextUnits * m_texts.unitSize()) {
            m_texts.store(text(column, m_row), static_cast<std::size_t>(indicator),
                          static_cast<SQLUSMALLINT>(column + 1), rows);
            return;
        }
        if (m_rows > 1)
            m_statement.check(SQLSetPos(m_statement.get(), static_cast<SQLSETPOSIROW>(m_row + 1),
                                        SQL_POSITION, SQL_LOCK_NO_CHANGE));
        m_texts.read(m_statement, static_cast<SQLUSMALLINT>(column + 1), rows);
    }

    const Odbc::Handle& m_statement;
    const std::vector<ColumnKind>& m_kinds;
    TextReader& m_texts;
    const std::size_t m_rows;
    const std::size_t m_textRoom;
    std::vector<SQLLEN> m_indicators;
    std::vector<Number> m_numbers;
    std::vector<char> m_buffers;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_fetched = 0;
    std::size_t m_row = 0;
};

ColumnKind ColumnKindOf(SQLLEN conciseType)
{
    switch (conciseType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT:
        return ColumnKind::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ColumnKind::Real;
    default:
        return ColumnKind::Text;
    }
}

FetchMode FetchModeFor(SQLHDBC connection)
{
    SQLUINTEGER extensions = 0;
    const bool bound = SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_GETDATA_EXTENSIONS, &extensions,
                                                 sizeof extensions, nullptr)) &&
                       (extensions & SQL_GD_BOUND) && (extensions & SQL_GD_ANY_ORDER);
    return bound ? FetchMode::BoundColumns : FetchMode::GetDataOnly;
}

bool ResultReader::HasRows(const Odbc::Handle& statement)
{
    SQLSMALLINT columns = 0;
    statement.check(SQLNumResultCols(statement.get(), &columns));
    return columns > 0;
}

ResultReader::ResultReader(Odbc::Handle statement, FetchMode mode, DriverTransfer transfer)
    : m_statement(std::move(statement)), m_texts(std::make_unique<TextReader>(transfer))
{
    SQLSMALLINT columns = 0;
    m_statement.check(SQLNumResultCols(m_statement.get(), &columns));
    for (SQLUSMALLINT column = 1; column <= columns; ++column)
        m_kinds.push_back(kindOf(m_statement, column));
    if (mode == FetchMode::BoundColumns)
        m_bound = std::make_unique<BoundColumns>(m_statement, m_kinds, *m_texts,
                                                 transfer.blocks ? kRowsPerBlock : 1);
}

ResultReader::~ResultReader() = default;

int ResultReader::columnCount() const
{
    return static_cast<int>(m_kinds.size());
}

bool ResultReader::read(std::size_t count, RowStore& rows)
{
    const std::size_t textBytesBefore = rows.textBytes();
    bool ended = false;
    std::size_t added = 0;
    for (; added < count && !ended; ++added) {
        ended = !nextRow();
        if (ended)
            break;
        try {
            store(rows);
        } catch (const MalformedText& text) {
            refuse(m_statement, m_rowsRead + added + 1, text);
        }
    }
    rows.seal();
    if (!m_texts->addedWellFormed(rows, textBytesBefore))
        refuseMalformedUtf8(m_statement, rows, added, m_rowsRead);
    m_rowsRead += added;
    if (ended) {
        m_bound.reset();
        m_statement.reset();
    }
    return ended;
}

bool ResultReader::nextRow()
{
    if (m_bound)
        return m_bound->next();
    return m_statement.check(SQLFetch(m_statement.get())) != SQL_NO_DATA;
}

void ResultReader::store(RowStore& rows)
{
    if (m_bound) {
        m_bound->store(rows);
        return;
    }
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        const auto column = static_cast<SQLUSMALLINT>(i + 1);
        switch (m_kinds[i]) {
        case ColumnKind::Integer:
            readInteger(m_statement, column, rows);
            break;
        case ColumnKind::Real:
            readReal(m_statement, column, rows);
            break;
        case ColumnKind::Text:
            m_texts->read(m_statement, column, rows);
            break;
        }
    }
}
