#pragma once

// The ODBC environment, shared by every object of the component: made with the first object
// and freed with the last one, whatever order global objects are destroyed in.

#include <memory>

#include "OdbcCall.h"

class OdbcEnvironment
{
public:
    static std::shared_ptr<OdbcEnvironment> Acquire();
    SQLHENV handle() const;

private:
    OdbcEnvironment();
    Odbc::Handle m_env;
};
