#include "ResultReader.h"

#include <algorithm>
#include <vector>

namespace {

// A first read this long takes almost every value of the program's tables in one call.
constexpr std::size_t kFirstChunkChars = 512;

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
    std::size_t read = 0;
    std::size_t room = kFirstChunkChars;
    for (;;) {
        char16_t* text = rows.textRoom(read, room);
        SQLLEN indicator = 0;
        const SQLRETURN rc = statement.check(
            SQLGetData(statement.get(), column, SQL_C_WCHAR, text + read,
                       static_cast<SQLLEN>((room + 1) * sizeof(SQLWCHAR)), &indicator));
        if (indicator == SQL_NULL_DATA) {
            rows.addNull();
            return;
        }
        if (rc == SQL_NO_DATA)
            break;
        const bool more = indicator == SQL_NO_TOTAL ||
                          static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > room;
        if (rc == SQL_SUCCESS_WITH_INFO && more) {
            const std::size_t left =
                indicator == SQL_NO_TOTAL ? room : indicator / sizeof(SQLWCHAR) - room;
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

// The columns bound to buffers that each fetch fills in one call; a text longer than its
// buffer is read again whole with SQLGetData, which the driver allows on bound columns.
class BoundColumns
{
public:
    BoundColumns(const Odbc::Handle& statement, const std::vector<ColumnKind>& kinds)
        : m_statement(statement), m_kinds(kinds), m_indicators(kinds.size()),
          m_numbers(kinds.size()), m_texts(kinds.size() * (kBoundTextChars + 1))
    {
        for (SQLUSMALLINT column = 1; column <= kinds.size(); ++column) {
            const std::size_t i = column - 1;
            switch (kinds[i]) {
            case ColumnKind::Integer:
                statement.check(SQLBindCol(statement.get(), column, SQL_C_SBIGINT,
                                           &m_numbers[i].integer, 0, &m_indicators[i]));
                break;
            case ColumnKind::Real:
                statement.check(SQLBindCol(statement.get(), column, SQL_C_DOUBLE,
                                           &m_numbers[i].real, 0, &m_indicators[i]));
                break;
            case ColumnKind::Text:
                statement.check(SQLBindCol(statement.get(), column, SQL_C_WCHAR, text(i),
                                           (kBoundTextChars + 1) * sizeof(SQLWCHAR),
                                           &m_indicators[i]));
                break;
            }
        }
    }

    void store(RowStore& rows) const
    {
        for (std::size_t i = 0; i < m_kinds.size(); ++i) {
            const SQLLEN indicator = m_indicators[i];
            if (indicator == SQL_NULL_DATA) {
                rows.addNull();
                continue;
            }
            switch (m_kinds[i]) {
            case ColumnKind::Integer:
                rows.addInteger(m_numbers[i].integer);
                break;
            case ColumnKind::Real:
                rows.addReal(m_numbers[i].real);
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

    SQLWCHAR* text(std::size_t column)
    {
        return m_texts.data() + column * (kBoundTextChars + 1);
    }

    void storeText(std::size_t column, SQLLEN indicator, RowStore& rows) const
    {
        if (indicator == SQL_NO_TOTAL ||
            static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > kBoundTextChars) {
            readText(m_statement, static_cast<SQLUSMALLINT>(column + 1), rows);
            return;
        }
        const std::size_t chars = static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        char16_t* room = rows.textRoom(0, chars);
        std::copy_n(
            reinterpret_cast<const char16_t*>(m_texts.data() + column * (kBoundTextChars + 1)),
            chars, room);
        rows.addText(chars);
    }

    const Odbc::Handle& m_statement;
    const std::vector<ColumnKind>& m_kinds;
    std::vector<SQLLEN> m_indicators;
    std::vector<Number> m_numbers;
    std::vector<SQLWCHAR> m_texts;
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

ResultReader::ResultReader(Odbc::Handle statement, FetchMode mode)
    : m_statement(std::move(statement))
{
    SQLSMALLINT columns = 0;
    m_statement.check(SQLNumResultCols(m_statement.get(), &columns));
    for (SQLUSMALLINT column = 1; column <= columns; ++column)
        m_kinds.push_back(kindOf(m_statement, column));
    if (mode == FetchMode::BoundColumns)
        m_bound = std::make_unique<BoundColumns>(m_statement, m_kinds);
}

ResultReader::~ResultReader() = default;

int ResultReader::columnCount() const
{
    return static_cast<int>(m_kinds.size());
}

bool ResultReader::read(std::size_t count, RowStore& rows)
{
    for (std::size_t row = 0; row < count; ++row) {
        if (!fetch()) {
            rows.seal();
            m_statement.reset();
            return true;
        }
        store(rows);
    }
    rows.seal();
    return false;
}

bool ResultReader::fetch()
{
    return m_statement.check(SQLFetch(m_statement.get())) != SQL_NO_DATA;
}

void ResultReader::store(RowStore& rows) const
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
            readText(m_statement, column, rows);
            break;
        }
    }
}
