#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "OdbcCall.h"
#include "RowStore.h"

enum class FetchMode
{
    // Columns bound to buffers, a long text read again with SQLGetData.
    BoundColumns,
    // Every value read with SQLGetData.
    GetDataOnly
};

// The characters a bound text column holds: room for the longest text of the program's tables
// but the contents.
constexpr std::size_t kBoundTextChars = 1024;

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

// The rows of an executed statement's result, read on demand: the statement stays open until
// its last row has been read, and is closed then, so that nothing of it holds the connection.
class ResultReader
{
public:
    // False when the statement has no result columns.
    static bool HasRows(const Odbc::Handle& statement);
    ResultReader(Odbc::Handle statement, FetchMode mode);
    ~ResultReader();

    int columnCount() const;
    // Adds up to count more rows to rows; true once the result has no more.
    bool read(std::size_t count, RowStore& rows);

private:
    bool fetch();
    void store(RowStore& rows) const;

    Odbc::Handle m_statement;
    std::vector<ColumnKind> m_kinds;
    std::unique_ptr<BoundColumns> m_bound;
};
