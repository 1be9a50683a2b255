/*
 * Copies a statement's whole result into a RowStore, cell by cell in row and column order. The
 * column kinds are worked out once, before the first fetch, and decide which C type SQLGetData is
 * asked for. Each cell must add exactly one entry, nulls included, because the store finds cells
 * by position alone; reset comes before the first cell and seal after the last.
 */
#include "ResultReader.h"

#include <vector>

namespace {

enum class ColumnKind
{
    Integer,
    Real,
    Text
};

// A first read this long takes almost every value of the program's tables in one call.
constexpr std::size_t kFirstChunkChars = 512;

ColumnKind kindOf(const Odbc::Handle& statement, SQLUSMALLINT column)
{
    SQLLEN type = 0;
    statement.check(SQLColAttributeW(statement.get(), column, SQL_DESC_CONCISE_TYPE, nullptr, 0,
                                     nullptr, &type));
    switch (type) {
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
    // Other types, decimals and dates among them, are left to the driver to convert to text.
    default:
        return ColumnKind::Text;
    }
}

void readInteger(const Odbc::Handle& statement, SQLUSMALLINT column, RowStore& rows)
{
    // 64 bits hold the values of every type that kindOf counts as an integer.
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    statement.check(SQLGetData(statement.get(), column, SQL_C_SBIGINT, &value, 0, &indicator));
    indicator == SQL_NULL_DATA ? rows.addNull() : rows.addInteger(value);
}

void readReal(const Odbc::Handle& statement, SQLUSMALLINT column, RowStore& rows)
{
    double value = 0;
    SQLLEN indicator = 0;
    statement.check(SQLGetData(statement.get(), column, SQL_C_DOUBLE, &value, 0, &indicator));
    indicator == SQL_NULL_DATA ? rows.addNull() : rows.addReal(value);
}

// Reads the text in pieces straight into the row store: a long value arrives in several calls,
// each continuing where the previous one stopped.
void readText(const Odbc::Handle& statement, SQLUSMALLINT column, RowStore& rows)
{
    // Both count characters: read is what earlier calls delivered, room what the next may add,
    // without the ending null.
    std::size_t read = 0;
    std::size_t room = kFirstChunkChars;
    for (;;) {
        char16_t* text = rows.textRoom(read, room);
        SQLLEN indicator = 0;
        // The length is in bytes and includes one character for the null that ODBC puts after each
        // piece. That null is not counted in read, so the next piece overwrites it.
        const SQLRETURN rc = statement.check(
            SQLGetData(statement.get(), column, SQL_C_WCHAR, text + read,
                       static_cast<SQLLEN>((room + 1) * sizeof(SQLWCHAR)), &indicator));
        if (indicator == SQL_NULL_DATA) {
            rows.addNull();
            return;
        }
        if (rc == SQL_NO_DATA)
            break;
        // The indicator gives the bytes that were left before this call. For 1300 characters the
        // first call reports 2600 bytes, more than the 512 characters of room; 788 remain, and the
        // second call takes them all.
        const bool more = indicator == SQL_NO_TOTAL ||
                          static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > room;
        if (rc == SQL_SUCCESS_WITH_INFO && more) {
            // Without a total the remainder is unknown, so the next piece is as large as this one.
            const std::size_t left = indicator == SQL_NO_TOTAL
                                         ? room
                                         : indicator / sizeof(SQLWCHAR) - room;
            read += room;
            room = std::max<std::size_t>(left, kFirstChunkChars);
            continue;
        }
        read += static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        break;
    }
    rows.addText(read);
}

} // namespace

bool ReadAllRows(const Odbc::Handle& statement, RowStore& rows)
{
    SQLSMALLINT columns = 0;
    statement.check(SQLNumResultCols(statement.get(), &columns));
    // A statement without result columns, such as an INSERT, leaves the rows as they were.
    if (columns <= 0)
        return false;
    std::vector<ColumnKind> kinds;
    // ODBC numbers columns from 1, kinds from 0, hence the column - 1 below.
    for (SQLUSMALLINT column = 1; column <= columns; ++column)
        kinds.push_back(kindOf(statement, column));
    rows.reset(columns);
    while (statement.check(SQLFetch(statement.get())) != SQL_NO_DATA) {
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            switch (kinds[column - 1]) {
            case ColumnKind::Integer:
                readInteger(statement, column, rows);
                break;
            case ColumnKind::Real:
                readReal(statement, column, rows);
                break;
            case ColumnKind::Text:
                readText(statement, column, rows);
                break;
            }
        }
    }
    rows.seal();
    return true;
}

