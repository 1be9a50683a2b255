#include "StatementRunner.h"

#include <deque>
#include <string>
#include <vector>

#include "AdoErrors.h"

namespace {

// Beyond this length SQL Server takes a text only as a long (max) value. Every shorter text is
// declared at this size, so that a driver that passes the declared size on (FreeTDS) gives the
// server one form of the statement, and one plan, whatever the texts' lengths.
constexpr std::size_t kLongTextChars = 4000;

// What a parameter's text is bound from: its own bytes, or the UTF-16 made for a driver that
// takes wide text, kept where it stands until the statement has run.
struct BoundTexts
{
    std::deque<std::u16string> wide;
    char empty[1] = {0};
};

SQLPOINTER textData(const _bstr_t& text, bool utf8, BoundTexts& texts, SQLLEN& indicator)
{
    if (utf8) {
        indicator = static_cast<SQLLEN>(text.narrow().size());
        return text.narrow().empty() ? texts.empty : const_cast<char*>(text.narrow().data());
    }
    std::u16string& wide = texts.wide.emplace_back(text.wide());
    indicator = static_cast<SQLLEN>(wide.size() * sizeof(SQLWCHAR));
    return wide.data();
}

void bindParameter(const Odbc::Handle& statement, SQLUSMALLINT number, const _variant_t& value,
                   bool utf8, BoundTexts& texts, SQLLEN& indicator)
{
    SQLSMALLINT cType = utf8 ? SQL_C_CHAR : SQL_C_WCHAR;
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
        const std::size_t length = value.text().length();
        // The SQL type stays wide whatever the C type: FreeTDS would send a VARCHAR, and the
        // server turn its characters into its own code page.
        sqlType = length > kLongTextChars ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        columnSize = length > kLongTextChars ? length : kLongTextChars;
        data = textData(value.text(), utf8, texts, indicator);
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

// The drivers end a text at its first NUL whatever length they are given, and would store the
// rest of it lost without a word. The statement is named by its text, which holds no value.
void refuseTextsWithNul(const BoundStatement& statement)
{
    for (std::size_t i = 0; i < statement.parameters.size(); ++i) {
        const _variant_t& value = statement.parameters[i];
        if (value.vt() == VT_BSTR && value.text().narrow().find('\0') != std::string_view::npos)
            throw _com_error(E_INVALIDARG, "value " + std::to_string(i + 1) + " of \"" +
                                               std::string(statement.text.narrow()) +
                                               "\" holds a NUL character, at which the driver "
                                               "would end it");
    }
}

} // namespace

Odbc::Handle ExecuteBoundStatement(SQLHDBC connection, const BoundStatement& statement,
                                   long timeout, DriverTransfer transfer)
{
    refuseTextsWithNul(statement);
    Odbc::Handle handle(SQL_HANDLE_STMT, connection);
    handle.check(SQLSetStmtAttrW(handle.get(), SQL_ATTR_QUERY_TIMEOUT,
                                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0));
    std::vector<SQLLEN> indicators(statement.parameters.size());
    BoundTexts texts;
    for (std::size_t i = 0; i < statement.parameters.size(); ++i)
        bindParameter(handle, static_cast<SQLUSMALLINT>(i + 1), statement.parameters[i],
                      transfer.utf8Texts, texts, indicators[i]);
    std::u16string text = statement.text.wide();
    handle.check(SQLExecDirectW(handle.get(), reinterpret_cast<SQLWCHAR*>(text.data()),
                                static_cast<SQLINTEGER>(text.size())),
                 DB_E_ERRORSINCOMMAND);
    return handle;
}
