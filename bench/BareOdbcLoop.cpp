#include "BareOdbcLoop.h"

#include <stdexcept>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "DriverQuirks.h"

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
}

BareOdbcLoop::~BareOdbcLoop()
{
    SQLDisconnect(m_connection);
    SQLFreeHandle(SQL_HANDLE_DBC, m_connection);
    SQLFreeHandle(SQL_HANDLE_ENV, m_environment);
}

std::size_t BareOdbcLoop::run(const std::string& query)
{
    SQLHSTMT statement = nullptr;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_connection, &statement), "statement");
    std::u16string sql = widen(query);
    check(
        SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR*>(sql.data()), SQLINTEGER(sql.size())),
        "execute");
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement, &columns);
    std::vector<SQLWCHAR> buffer(8192);
    std::size_t characters = 0;
    while (SQLFetch(statement) == SQL_SUCCESS) {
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
