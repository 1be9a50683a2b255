#include <cstddef>
#include <string>
#include <vector>

#include "Ado.h"
#include "AdoConnectionImpl.h"
#include "AdoErrors.h"
#include "DriverQuirks.h"
#include "WideText.h"

namespace {

SQLWCHAR* wide(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// Tries each string in turn while the driver knows no server by the one before.
void connect(const Odbc::Handle& connection, const std::vector<std::string>& strings)
{
    for (std::size_t i = 0;; ++i) {
        std::u16string text = ToWide(strings[i]);
        try {
            connection.check(SQLDriverConnectW(connection.get(), nullptr, wide(text),
                                               static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                               nullptr, SQL_DRIVER_NOPROMPT));
            return;
        } catch (const _com_error& error) {
            if (i + 1 == strings.size() || !KnowsNoSuchServer(error))
                throw;
        }
    }
}

} // namespace

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}

Connection::~Connection() = default;

Connection::Impl& Connection::impl() const
{
    return *m_impl;
}

void Connection::PutConnectionString(const _bstr_t& connectionString)
{
    if (m_impl->open)
        throw _com_error(adErrObjectOpen);
    m_impl->connectionString = connectionString;
}

_bstr_t Connection::GetConnectionString() const
{
    return m_impl->connectionString;
}

void Connection::PutConnectionTimeout(long seconds)
{
    m_impl->connectionTimeout = seconds;
}

long Connection::GetConnectionTimeout() const
{
    return m_impl->connectionTimeout;
}

void Connection::PutCommandTimeout(long seconds)
{
    m_impl->commandTimeout = seconds;
}

long Connection::GetCommandTimeout() const
{
    return m_impl->commandTimeout;
}

void Connection::Open(const _bstr_t& connectionString, const _bstr_t& user, const _bstr_t& password,
                      long options)
{
    if (m_impl->open)
        throw _com_error(adErrObjectOpen);
    // The program always opens with the connection string set before.
    if (!user.narrow().empty() || !password.narrow().empty() || options != 0)
        throw _com_error(E_INVALIDARG, "Open takes the user, the password and the options from "
                                       "the connection string alone");
    if (!connectionString.narrow().empty())
        m_impl->connectionString = connectionString;

    const SQLHENV environment = m_impl->environment->handle();
    const std::string given(m_impl->connectionString.narrow());
    Odbc::Handle connection(SQL_HANDLE_DBC, environment);
    connection.check(SQLSetConnectAttrW(
        connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_impl->connectionTimeout)), 0));
    connect(connection, ConnectionStringsForDriver(environment, given, m_impl->commandTimeout));
    m_impl->fetchMode = FetchModeFor(connection.get());
    m_impl->transfer = TransferForDriver(environment, given);
    m_impl->connection = std::move(connection);
    m_impl->open = true;
}

long Connection::GetState() const
{
    return m_impl->open ? adStateOpen : adStateClosed;
}
