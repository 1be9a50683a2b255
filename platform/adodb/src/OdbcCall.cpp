/*
 * Turns failed ODBC calls into _com_error and ties each ODBC handle to one owner. A failing return
 * code goes through Check, which collects the handle's diagnostic records before throwing, so they
 * are read before a later call on that handle can replace them. Handle frees what it holds when
 * destroyed, reset or assigned over.
 */
#include "OdbcCall.h"

#include <utility>
#include <vector>

#include "CodePage.h"

namespace Odbc {

namespace {

std::vector<ErrorRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<ErrorRecord> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    // ODBC numbers diagnostic records from 1; the call that finds no further record ends the loop.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, message,
                                            SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        const auto wide = [](const SQLWCHAR* text, std::size_t size) {
            return WideToMultiByte(std::u16string(reinterpret_cast<const char16_t*>(text), size));
        };
        // The driver reports the message's full length even when it cut the text: for 3000 units,
        // only the 1023 before the terminator are kept.
        const std::size_t kept = std::min<std::size_t>(length, std::size(message) - 1);
        records.push_back({wide(state, 5), native, wide(message, kept)});
    }
    return records;
}

} // namespace

SQLRETURN Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, HRESULT hr)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return rc;
    throw _com_error(hr, diagnostics(handleType, handle));
}

Handle::Handle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type)
{
    // A failed allocation leaves its diagnostics on the parent; an environment has none, so its
    // error carries no records.
    const SQLSMALLINT parentType = type == SQL_HANDLE_ENV   ? 0
                                   : type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV
                                                            : SQL_HANDLE_DBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle))) {
        m_handle = SQL_NULL_HANDLE;
        Check(SQL_ERROR, parentType, parent);
    }
}

Handle::Handle(Handle&& other) noexcept
    : m_type(other.m_type), m_handle(std::exchange(other.m_handle, nullptr))
{}

Handle& Handle::operator=(Handle&& other) noexcept
{
    if (this != &other) {
        reset();
        m_type = other.m_type;
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

Handle::~Handle()
{
    reset();
}

SQLHANDLE Handle::get() const
{
    return m_handle;
}

SQLSMALLINT Handle::type() const
{
    return m_type;
}

SQLRETURN Handle::check(SQLRETURN rc, HRESULT hr) const
{
    return Check(rc, m_type, m_handle, hr);
}

void Handle::reset()
{
    if (m_handle != SQL_NULL_HANDLE) {
        // ODBC refuses to free a connection handle that is still connected.
        if (m_type == SQL_HANDLE_DBC)
            SQLDisconnect(m_handle);
        SQLFreeHandle(m_type, m_handle);
        m_handle = SQL_NULL_HANDLE;
    }
}

} // namespace Odbc
