#include "StatementRunner.h"

#include <vector>

#include "AdoErrors.h"

namespace {

// Beyond this length SQL Server takes a text only as a long (max) value.
constexpr std::size_t kLongTextChars = 4000;

SQLPOINTER wideData(const _bstr_t& text)
{
    static SQLWCHAR empty[1] = {0};
    if (text.length() == 0)
        return empty;
    return const_cast<char16_t*>(text.wide().data());
}

void bindParameter(const Odbc::Handle& statement, SQLUSMALLINT number, const _variant_t& value,
                   SQLLEN& indicator)
{
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLPOINTER data = nullptr;
    switch (value.vt()) {
    case VT_I4:
    case VT_I8:
        cType = SQL_C_SBIGINT;
        sqlType = value.vt() == VT_I4 ? SQL_INTEGER : SQL_BIGINT;
        data = const_cast<void*>(static_cast<const void*>(&value.integer()));
        indicator = 0;
        break;
    case VT_R8:
        cType = SQL_C_DOUBLE;
        sqlType = SQL_DOUBLE;
        columnSize = 15;
        data = const_cast<void*>(static_cast<const void*>(&value.real()));
        indicator = 0;
        break;
    case VT_BSTR: {
        // The drivers end a text at its first NUL whatever length they are given, and would
        // store the rest of it lost without a word.
        if (value.text().wide().find(u'\0') != std::u16string_view::npos)
            throw _com_error(E_INVALIDARG);
        const std::size_t length = value.text().length();
        sqlType = length > kLongTextChars ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        columnSize = length > 0 ? length : 1;
        data = wideData(value.text());
        indicator = static_cast<SQLLEN>(length * sizeof(SQLWCHAR));
        break;
    }
    case VT_EMPTY:
    case VT_NULL:
        indicator = SQL_NULL_DATA;
        break;
    }
    statement.check(SQLBindParameter(statement.get(), number, SQL_PARAM_INPUT, cType, sqlType,
                                     columnSize, 0, data, 0, &indicator));
}

} // namespace

Odbc::Handle ExecuteBoundStatement(SQLHDBC connection, const BoundStatement& statement,
                                   long timeout)
{
    Odbc::Handle handle(SQL_HANDLE_STMT, connection);
    handle.check(SQLSetStmtAttrW(handle.get(), SQL_ATTR_QUERY_TIMEOUT,
                                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0));
    std::vector<SQLLEN> indicators(statement.parameters.size());
    for (std::size_t i = 0; i < statement.parameters.size(); ++i)
        bindParameter(handle, static_cast<SQLUSMALLINT>(i + 1), statement.parameters[i],
                      indicators[i]);
    std::u16string text(statement.text.wide());
    handle.check(SQLExecDirectW(handle.get(), reinterpret_cast<SQLWCHAR*>(text.data()),
                                static_cast<SQLINTEGER>(text.size())),
                 DB_E_ERRORSINCOMMAND);
    return handle;
}
