#pragma once

#include "Ado.h"
#include "OdbcEnvironment.h"
#include "ResultReader.h"

struct Connection::Impl
{
    std::shared_ptr<OdbcEnvironment> environment = OdbcEnvironment::Acquire();
    Odbc::Handle connection;
    _bstr_t connectionString;
    // The defaults of the component this one replaces.
    long connectionTimeout = 15;
    long commandTimeout = 30;
    FetchMode fetchMode = FetchMode::GetDataOnly;
    DriverTransfer transfer;
    bool open = false;
};
