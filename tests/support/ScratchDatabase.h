#pragma once

// A new, empty database with the program's schema, on the engine this test run is for:
// SQLite or the private PostgreSQL server, reached as "SQL Server" through the private
// odbcinst.ini. Dropped again when the object goes.

#include <vector>

#include <QTemporaryDir>

#include "Ado.h"
#include "CString.h"

enum class Engine
{
    Sqlite,
    PostgreSql
};

Engine CurrentEngine();
const char* EngineName();

class ScratchDatabase
{
public:
    ScratchDatabase();
    ~ScratchDatabase();

    CString server;
    CString database;
    CString user;
    CString password;

    CString connectionString() const;
    // Runs statements on a connection of the test's own.
    void execute(const char* statement, std::vector<_variant_t> values = {});
    std::vector<std::vector<CString>> query(const char* statement);
    // Adds a category and returns its ID.
    int addCategory(const CString& name);
    int addArticle(const CString& title, const CString& body, const CString& author,
                   int categoryId);
    // Writes a settings file for this database into the folder.
    void writeSettingsFile(const CString& folder) const;

private:
    void loadSchema();
    _ConnectionPtr& connection();

    QTemporaryDir m_folder;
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
