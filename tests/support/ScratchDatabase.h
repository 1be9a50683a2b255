#pragma once

// A new, empty database with the program's schema, on the engine this test run is for:
// SQLite, the private PostgreSQL server, or the TDS test server through FreeTDS, reached as
// "SQL Server" through the private odbcinst.ini. Dropped again when the object goes, whatever a
// test did to the values it names in a settings file.

#include <vector>

#include <QTemporaryDir>

#include "Ado.h"
#include "CString.h"
#include "EngineFacts.h"

// How a PostgreSQL database keeps its texts: as UTF-8, which the server checks, or as the bytes
// given (SQL_ASCII), which it keeps unchecked, as SQLite keeps every text.
enum class ServerEncoding
{
    Utf8,
    Bytes
};

class TdsTestServer;

class ScratchDatabase
{
public:
    explicit ScratchDatabase(ServerEncoding encoding = ServerEncoding::Utf8);
    // On SQL Server, a database on a TDS test server of the test's own rather than the
    // engine's, for a server that answers otherwise.
    explicit ScratchDatabase(TdsTestServer& server);
    ~ScratchDatabase();

    // The values that writeSettingsFile puts into Login.ini. A test may change them to point
    // the program elsewhere; the database's own connection and its drop keep to the identity
    // it was made with.
    CString server;
    CString database;
    CString user;
    CString password;

    // The connection string of the database itself.
    CString connectionString() const;
    // Runs statements on a connection of the test's own.
    void execute(const char* statement, std::vector<_variant_t> values = {});
    // Fills tables by a statement in the SQL that SQLite and PostgreSQL share (WITH RECURSIVE,
    // ||), which the TDS test server does not speak: on SQL Server it runs on the SQLite file
    // that holds the server's database.
    void fill(const char* statement);
    std::vector<std::vector<CString>> query(const char* statement);
    // A query on the database as its engine keeps it, in the SQL that SQLite speaks: on SQL
    // Server it runs on the SQLite file that holds the server's database.
    std::vector<std::vector<CString>> queryKept(const char* statement);
    // Adds a category and returns its ID.
    int addCategory(const CString& name);
    int addArticle(const CString& title, const CString& body, const CString& author,
                   int categoryId);
    // Lets go of its own connection, which a server restart has ended; the next statement
    // opens a new one.
    void reconnect();
    // Gives a table another name, as each engine's SQL does it.
    void renameTable(const char* from, const char* to);
    // Drops the reference from Article to Category: an article may then name a category ID
    // that no category has.
    void dropCategoryReference();
    // Writes Login.ini into the folder by hand, line by line, as a user would: the section
    // and the four keys by their literal names, each with its value from above.
    void writeSettingsFile(const CString& folder) const;

private:
    void loadSchema();
    _ConnectionPtr& connection();
    // The SQLite file that holds the TDS test server's database, opened with the SQLite driver.
    _ConnectionPtr storeConnection() const;
    // Runs a statement on the server's maintenance database, which creating and dropping
    // a database need.
    _RecordsetPtr runOnServer(const char* statement) const;
    // Once a process: drops the scratch databases of test programs that ended without.
    void dropLeftovers() const;

    void createOn(TdsTestServer& server);

    QTemporaryDir m_folder;
    TdsTestServer* m_tds = nullptr;
    CString m_server;
    CString m_name;
    CString m_user;
    CString m_password;
    _ConnectionPtr m_connection;
};

// Opens the component on the connection string, as start-up does.
_ConnectionPtr OpenConnection(const CString& connectionString);
// Runs the statement on a recordset of its own, as the program runs every statement.
_RecordsetPtr OpenRecordset(_ConnectionPtr& connection, const char* statement,
                            std::vector<_variant_t> values = {});
// The statements of a schema script: each ends with ';' at the end of a line, a trigger
// with its "END;" line.
std::vector<std::string> SchemaStatements(const std::string& script);
