#include "BareOdbcLoop.h"

#include <stdexcept>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "DriverQuirks.h"
#include "ResultReader.h"

namespace {

std::u16string widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

void check(SQLRETURN rc, const char* what)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw std::runtime_error(what);
}

ColumnKind kindOf(SQLHSTMT statement, SQLUSMALLINT column)
{
    SQLLEN type = 0;
    check(SQLColAttributeW(statement, column, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type),
          "column type");
    return ColumnKindOf(type);
}

// Reads the rest of a text that did not fit its buffer; returns its units.
template <class Unit>
std::size_t readRest(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType)
{
    std::vector<Unit> buffer(8192);
    std::size_t units = 0;
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(statement, column, cType, buffer.data(),
                                        static_cast<SQLLEN>(buffer.size() * sizeof(Unit)), &length);
        check(rc, "get data");
        if (rc == SQL_NO_DATA || length == SQL_NULL_DATA)
            return units;
        const bool more = rc == SQL_SUCCESS_WITH_INFO;
        units += more ? buffer.size() - 1 : static_cast<std::size_t>(length) / sizeof(Unit);
        if (!more)
            return units;
    }
}

// Columns bound to arrays of a block's rows, numbers as numbers and texts in units of Unit.
template <class Unit> class BoundRows
{
public:
    BoundRows(SQLHSTMT statement, std::size_t rows, SQLSMALLINT textType)
        : m_statement(statement), m_rows(rows), m_textType(textType)
    {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(statement, &columns);
        m_columns = static_cast<std::size_t>(columns);
        m_kinds.resize(m_columns);
        m_indicators.resize(m_columns * rows);
        m_numbers.resize(m_columns * rows);
        m_texts.resize(m_columns * rows * kTextRoom);
        for (SQLUSMALLINT column = 1; column <= columns; ++column)
            bind(column);
    }

    // The units of text in the fetched row; throws for a text cut to its buffer that the
    // driver cannot read again where the row stands.
    std::size_t textUnits(std::size_t row, bool getDataHere) const
    {
        std::size_t units = 0;
        for (std::size_t i = 0; i < m_columns; ++i) {
            const SQLLEN indicator = m_indicators[i * m_rows + row];
            if (m_kinds[i] != ColumnKind::Text || indicator == SQL_NULL_DATA)
                continue;
            if (indicator != SQL_NO_TOTAL &&
                static_cast<std::size_t>(indicator) / sizeof(Unit) <= kBoundTextUnits) {
                units += static_cast<std::size_t>(indicator) / sizeof(Unit);
                continue;
            }
            if (!getDataHere)
                throw std::runtime_error("a text was cut inside a block of rows");
            if (m_rows > 1)
                check(SQLSetPos(m_statement, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION,
                                SQL_LOCK_NO_CHANGE),
                      "position");
            units += readRest<Unit>(m_statement, static_cast<SQLUSMALLINT>(i + 1), m_textType);
        }
        return units;
    }

private:
    static constexpr std::size_t kTextRoom = kBoundTextUnits + 1;

    void bind(SQLUSMALLINT column)
    {
        const std::size_t i = column - 1;
        m_kinds[i] = kindOf(m_statement, column);
        SQLLEN* indicators = m_indicators.data() + i * m_rows;
        void* numbers = m_numbers.data() + i * m_rows;
        switch (m_kinds[i]) {
        case ColumnKind::Integer:
            check(SQLBindCol(m_statement, column, SQL_C_SBIGINT, numbers, 0, indicators), "bind");
            break;
        case ColumnKind::Real:
            check(SQLBindCol(m_statement, column, SQL_C_DOUBLE, numbers, 0, indicators), "bind");
            break;
        case ColumnKind::Text:
            check(SQLBindCol(m_statement, column, m_textType,
                             m_texts.data() + i * m_rows * kTextRoom, kTextRoom * sizeof(Unit),
                             indicators),
                  "bind");
            break;
        }
    }

    SQLHSTMT m_statement;
    std::size_t m_rows;
    SQLSMALLINT m_textType;
    std::size_t m_columns = 0;
    std::vector<ColumnKind> m_kinds;
    std::vector<SQLLEN> m_indicators;
    std::vector<SQLBIGINT> m_numbers;
    std::vector<Unit> m_texts;
};

template <class Unit>
std::size_t readBound(SQLHSTMT statement, SQLSMALLINT textType, std::size_t rows,
                      bool getDataInBlocks, bool getDataAtAll)
{
    SQLULEN fetched = 0;
    check(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0),
          "block size");
    check(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), "rows fetched");
    const BoundRows<Unit> bound(statement, rows, textType);
    std::size_t units = 0;
    // A text cut to its buffer makes the fetch succeed with information.
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        for (std::size_t row = 0; row < fetched; ++row)
            units += bound.textUnits(row, getDataAtAll && (rows == 1 || getDataInBlocks));
    }
    return units;
}

} // namespace

BareOdbcLoop::BareOdbcLoop(const std::string& connectionString)
{
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment), "environment");
    SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    check(SQLAllocHandle(SQL_HANDLE_DBC, m_environment, &m_connection), "connection");
    // The driver settings the component uses, so that both read the same way.
    const auto environment = static_cast<SQLHENV>(m_environment);
    m_connectionString = AdjustConnectionStringForDriver(environment, connectionString);
    std::u16string text = widen(m_connectionString);
    check(SQLDriverConnectW(m_connection, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                            SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
          "connect");
    m_bindable = FetchModeFor(static_cast<SQLHDBC>(m_connection)) == FetchMode::BoundColumns;
    m_utf8 = TransferForDriver(environment, connectionString).utf8Texts || !m_bindable;
    SQLUINTEGER extensions = 0;
    SQLGetInfoW(m_connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr);
    m_getDataInBlocks = (extensions & SQL_GD_BLOCK) != 0;
}

BareOdbcLoop::~BareOdbcLoop()
{
    SQLDisconnect(m_connection);
    SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
}

const std::string& BareOdbcLoop::connectionString() const
{
    return m_connectionString;
}

bool BareOdbcLoop::readsUtf8() const
{
    return m_utf8;
}

void* BareOdbcLoop::execute(const std::string& query)
{
    SQLHSTMT statement = nullptr;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &statement), "statement");
    std::u16string sql = widen(query);
    check(
        SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR*>(sql.data()), SQLINTEGER(sql.size())),
        "execute");
    return statement;
}

std::size_t BareOdbcLoop::runBound(const std::string& query, FloorTexts texts, bool blocks)
{
    if (!m_bindable && texts == FloorTexts::Wide)
        return runGetData(query);
    const auto statement = static_cast<SQLHSTMT>(execute(query));
    const std::size_t rows = blocks ? kRowsPerBlock : 1;
    const std::size_t units =
        texts == FloorTexts::Wide
            ? readBound<SQLWCHAR>(statement, SQL_C_WCHAR, rows, m_getDataInBlocks, m_bindable)
            : readBound<char>(statement, SQL_C_CHAR, rows, m_getDataInBlocks, m_bindable);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return units;
}

std::size_t BareOdbcLoop::runGetData(const std::string& query)
{
    const auto statement = static_cast<SQLHSTMT>(execute(query));
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement, &columns);
    std::vector<SQLWCHAR> buffer(8192);
    std::size_t characters = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        for (SQLUSMALLINT column = 1; column <= columns; ++column) {
            SQLLEN length = 0;
            check(SQLGetData(statement, column, SQL_C_WCHAR, buffer.data(),
                             SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &length),
                  "get data");
            if (length > 0)
                characters += std::size_t(length) / sizeof(SQLWCHAR);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return characters;
}
