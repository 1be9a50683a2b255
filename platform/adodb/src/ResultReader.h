#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "DriverQuirks.h"
#include "OdbcCall.h"
#include "RowStore.h"

enum class FetchMode
{
    // Columns bound to buffers, a long text read again with SQLGetData.
    BoundColumns,
    // Every value read with SQLGetData.
    GetDataOnly
};

// The code units (UTF-16 units, or bytes of UTF-8) a bound text column holds: room for the
// longest text of the program's tables but the contents.
constexpr std::size_t kBoundTextUnits = 1024;

// The rows a fetch brings at a time from a driver that fetches in blocks: enough that a fetch
// costs little per row, few enough that the block stays in the processor's cache while the
// program reads it.
constexpr std::size_t kRowsPerBlock = 256;

// Bound columns where the driver allows SQLGetData on them, in any order.
FetchMode FetchModeFor(SQLHDBC connection);

enum class ColumnKind
{
    Integer,
    Real,
    Text
};

// How a column of the SQL type (its concise type) is read and kept.
ColumnKind ColumnKindOf(SQLLEN conciseType);

class BoundColumns;
class TextReader;

// The rows of an executed statement's result, read on demand: the statement stays open until
// its last row has been read, and is closed then, so that nothing of it holds the connection.
// Texts are kept as UTF-8 however the driver hands them over; one that UTF-8 cannot hold as it
// came (UTF-8 that is not well-formed, a wide text with a lone surrogate) raises
// DB_E_CANTCONVERTVALUE rather than arrive changed, naming its column and row.
class ResultReader
{
public:
    // False when the statement has no result columns.
    static bool HasRows(const Odbc::Handle& statement);
    ResultReader(Odbc::Handle statement, FetchMode mode, DriverTransfer transfer);
    ~ResultReader();

    int columnCount() const;
    // Adds up to count more rows to rows; true once the result has no more.
    bool read(std::size_t count, RowStore& rows);

private:
    bool nextRow();
    void store(RowStore& rows);

    Odbc::Handle m_statement;
    std::vector<ColumnKind> m_kinds;
    std::unique_ptr<TextReader> m_texts;
    std::unique_ptr<BoundColumns> m_bound;
    // For a failure's line, which names the row by its place in the result.
    std::size_t m_rowsRead = 0;
};
