#pragma once

// What particular drivers need added to a connection string to behave as the program expects,
// and the string written out as each of them reads it.

#include <string>

#include "OdbcCall.h"

// - FreeTDS, given a server without a port, never tries the network, and with its protocol
//   version left to be guessed it ignores the login time-out: it is given SQL Server's default
//   port 1433 (unless the server names "host,port" or "host\instance") and a fixed TDS version.
//   Left to itself it only asks for encryption, and sends the login, password and all, in
//   clear to a server that answers it has none: it is told to require encryption. It reads
//   no configuration for a server given by its address, so a server whose certificate the
//   user wants checked is described in FreeTDS's own configuration, in a section named as the
//   server: such a server is handed to FreeTDS by that name. Its session's TEXTSIZE is set to
//   the largest, so that no server cuts a long text short.
// - The SQLite driver keeps a whole result in memory of its own before the first row is
//   fetched, beside the copy the recordset makes: it is told to pass rows on as they come, as
//   FreeTDS does. It waits for another writer's lock as long as it is told, twice over for a
//   statement that writes: each wait takes half the command time-out (seconds, the
//   component's default unless given).
// - The PostgreSQL driver, told to pass rows on through a cursor, dereferences a null pointer
//   when the server ends the connection while a batch of rows is on its way, whatever the
//   batch's size; it is told to read the whole result at once, which ends in a clean error.
// Attributes that the string sets already are left as they are. For these three drivers the
// string is written out again in the driver's own reading of values (FreeTDS ends a braced
// value at the first '}', the SQLite driver reads no braces); a value that the driver cannot
// be given as it is raises E_INVALIDARG rather than reach it as something else, and so does
// a value longer than the driver reads whole.
std::string AdjustConnectionStringForDriver(SQLHENV environment, const std::string& text,
                                            long commandTimeout = 30);
