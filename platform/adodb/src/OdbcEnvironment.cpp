/*
 * Shares one ODBC environment among its holders through a weak pointer, which does not itself keep
 * the environment alive.
 */
#include "OdbcEnvironment.h"

std::shared_ptr<OdbcEnvironment> OdbcEnvironment::Acquire()
{
    static std::weak_ptr<OdbcEnvironment> shared;
    if (auto environment = shared.lock())
        return environment;
    std::shared_ptr<OdbcEnvironment> environment(new OdbcEnvironment());
    shared = environment;
    return environment;
}

OdbcEnvironment::OdbcEnvironment() : m_env(SQL_HANDLE_ENV, SQL_NULL_HANDLE)
{
    // ODBC requires the version to be set before a connection is allocated.
    m_env.check(SQLSetEnvAttr(m_env.get(), SQL_ATTR_ODBC_VERSION,
                              reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
}

SQLHENV OdbcEnvironment::handle() const
{
    return m_env.get();
}
