#pragma once

// The one checked path that every ODBC call goes through, and an owner for ODBC handles.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "ComError.h"

namespace Odbc {

// A failed call (neither success nor "no data") raises _com_error with hr and every
// diagnostic record the driver left on the handle.
SQLRETURN Check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, HRESULT hr = E_FAIL);

class Handle
{
public:
    Handle() = default;
    // Allocates a handle of the type under parent; raises on failure.
    Handle(SQLSMALLINT type, SQLHANDLE parent);
    Handle(Handle&& other) noexcept;
    Handle& operator=(Handle&& other) noexcept;
    ~Handle();

    SQLHANDLE get() const;
    SQLSMALLINT type() const;
    SQLRETURN check(SQLRETURN rc, HRESULT hr = E_FAIL) const;
    void reset();

private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

} // namespace Odbc
