#pragma once

// What particular drivers need added to a connection string to behave as the program expects.

#include <string>

#include "OdbcCall.h"

// - FreeTDS, given a server without a port, never tries the network, and with its protocol
//   version left to be guessed it ignores the login time-out: it is given SQL Server's default
//   port 1433 (unless the server names "host,port" or "host\instance") and a fixed TDS version.
// - The SQLite and PostgreSQL drivers keep a whole result in memory of their own before the
//   first row is fetched, beside the copy the recordset makes: they are told to pass rows on
//   as they come, as FreeTDS does.
// Attributes that the string sets already are left as they are.
std::string AdjustConnectionStringForDriver(SQLHENV environment, const std::string& text);
