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

// Reads the rest of a text that did not fit its buffer; returns its characters.
std::size_t readRest(SQLHSTMT statement, SQLUSMALLINT column, std::vector<SQLWCHAR>& buffer)
{
    std::size_t characters = 0;
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc =
            SQLGetData(statement, column, SQL_C_WCHAR, buffer.data(),
                       static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &length);
        check(rc, "get data");
        if (rc == SQL_NO_DATA || length == SQL_NULL_DATA)
            return characters;
        const bool more = rc == SQL_SUCCESS_WITH_INFO;
        characters +=
            more ? buffer.size() - 1 : static_cast<std::size_t>(length) / sizeof(SQLWCHAR);
        if (!more)
            return characters;
    }
}

} // namespace

BareOdbcLoop::BareOdbcLoop(const std::string& connectionString)
{
    check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment), "environment");
    SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                  0);
    check(SQLAllocHandle(SQL_HANDLE_DBC, m_environment, &m_connection), "connection");
    // The driver settings the component uses, so that both read the same way.
    std::u16string text = widen(
        AdjustConnectionStringForDriver(static_cast<SQLHENV>(m_environment), connectionString));
    check(SQLDriverConnectW(m_connection, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                            SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
          "connect");
    m_bindable = FetchModeFor(static_cast<SQLHDBC>(m_connection)) == FetchMode::BoundColumns;
}

BareOdbcLoop::~BareOdbcLoop()
{
    SQLDisconnect(m_connection);
    SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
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

std::size_t BareOdbcLoop::runBound(const std::string& query)
{
    if (!m_bindable)
        return runGetData(query);
    const auto statement = static_cast<SQLHSTMT>(execute(query));
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement, &columns);
    const auto count = static_cast<std::size_t>(columns);
    std::vector<ColumnKind> kinds(count);
    std::vector<SQLLEN> indicators(count);
    std::vector<SQLBIGINT> integers(count);
    std::vector<double> reals(count);
    std::vector<SQLWCHAR> texts(count * (kBoundTextUnits + 1));
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
        const std::size_t i = column - 1;
        kinds[i] = kindOf(statement, column);
        switch (kinds[i]) {
        case ColumnKind::Integer:
            check(SQLBindCol(statement, column, SQL_C_SBIGINT, &integers[i], 0, &indicators[i]),
                  "bind");
            break;
        case ColumnKind::Real:
            check(SQLBindCol(statement, column, SQL_C_DOUBLE, &reals[i], 0, &indicators[i]),
                  "bind");
            break;
        case ColumnKind::Text:
            check(SQLBindCol(statement, column, SQL_C_WCHAR,
                             texts.data() + i * (kBoundTextUnits + 1),
                             (kBoundTextUnits + 1) * sizeof(SQLWCHAR), &indicators[i]),
                  "bind");
            break;
        }
    }
    std::vector<SQLWCHAR> rest(8192);
    std::size_t characters = 0;
    // A text cut to its buffer makes the fetch succeed with information.
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        for (std::size_t i = 0; i < count; ++i) {
            if (kinds[i] != ColumnKind::Text || indicators[i] == SQL_NULL_DATA)
                continue;
            if (indicators[i] == SQL_NO_TOTAL ||
                static_cast<std::size_t>(indicators[i]) / sizeof(SQLWCHAR) > kBoundTextUnits)
                characters += readRest(statement, static_cast<SQLUSMALLINT>(i + 1), rest);
            else
                characters += static_cast<std::size_t>(indicators[i]) / sizeof(SQLWCHAR);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return characters;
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
