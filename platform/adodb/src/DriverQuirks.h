#pragma once

// What particular drivers need added to a connection string to behave as the program expects,
// and the string written out as each of them reads it.

#include <string>
#include <vector>

#include "ComError.h"
#include "OdbcCall.h"

// - FreeTDS, given a server without a port, never tries the network, and with its protocol
//   version left to be guessed it ignores the login time-out: it is given SQL Server's default
//   port 1433 (unless the server names "host,port" or "host\instance") and a fixed TDS version.
//   Left to itself it only asks for encryption, and sends the login, password and all, in
//   clear to a server that answers it has none: it is told to require encryption. So told, it
//   still takes an answer of "the login alone inside TLS", which anyone on the path can make
//   the answer, and carries the rest of the session in clear; it reports that nowhere that
//   the component can read, so the component cannot refuse such a session. Its session's
//   TEXTSIZE is set to the largest, so that no server cuts a long text short.
// - The SQLite driver keeps a whole result in memory of its own before the first row is
//   fetched, beside the copy the recordset makes: it is told to pass rows on as they come, as
//   FreeTDS does. It waits for another writer's lock as long as it is told, twice over for a
//   statement with values: each wait takes half the command time-out (seconds, the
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

// The connection strings to give the driver in turn, each adjusted as above: a later one only
// where the driver refused the one before as naming no server it knows (KnowsNoSuchServer).
// FreeTDS reads the user's description of a server in its own configuration (where the
// certificate is checked) only for a server named as a section, and none for one given by
// its address: the server is first named to FreeTDS as a section, and given by its address
// only where FreeTDS finds no such section, so that FreeTDS alone decides which applies.
std::vector<std::string> ConnectionStringsForDriver(SQLHENV environment, const std::string& text,
                                                    long commandTimeout = 30);

// Whether the driver refused the connection as naming no server that it knows, before it
// tried any.
bool KnowsNoSuchServer(const _com_error& error);

// How values travel between the component and a driver.
struct DriverTransfer
{
    // Texts read and bound as UTF-8 (SQL_C_CHAR), the program's own 8-bit texts, rather than
    // as wide text that each side converts.
    bool utf8Texts = false;
    // The UTF-8 is well-formed before it reaches the driver, so the component need not check it.
    bool checkedBefore = false;
    // A fetch brings a block of rows rather than one.
    bool blocks = false;
    // The driver reads a whole result into memory of its own as the statement runs, and frees
    // it when the result's last row has been read.
    bool wholeResults = false;
};

// - The SQLite driver hands texts over as SQLite keeps them, UTF-8, and takes them so, with
//   nothing converted whatever the process's locale; SQLite keeps whatever bytes it is given,
//   so they are checked. It cannot read a value again inside a block of rows (no
//   SQL_GD_BLOCK), so a long text cut to its buffer there would be lost: it fetches row by
//   row, each of its fetches stepping SQLite one row on anyway.
// - The Unicode build of the PostgreSQL driver always sets the client encoding to UTF-8 and,
//   where the locale that the environment names writes UTF-8, hands texts over in it and takes
//   them so; under any other locale it turns them into that locale's codeset and back, so
//   there it exchanges wide text. The server sends such a client well-formed UTF-8 only (a
//   text that is not, kept in a database of mere bytes, fails the statement). The driver reads
//   a value again anywhere in a block, so it fetches in blocks. It reads each result whole
//   (above), in either build.
// - FreeTDS exchanges wide text. Told to hand texts over as UTF-8 (ClientCharset=UTF-8), it
//   turns a lone surrogate, which SQL Server's NVARCHAR may hold and UTF-8 cannot, into '?'
//   without a word; as wide text every value reaches the component as the server keeps it,
//   and one that no UTF-8 can hold fails the reading rather than arrive changed.
//   It allows SQLGetData inside a block of rows but on no bound column, so its values are
//   read one by one, a row at a time.
// - Every other driver exchanges wide text a row at a time.
DriverTransfer TransferForDriver(SQLHENV environment, const std::string& connectionString);
