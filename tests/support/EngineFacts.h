#pragma once

// What differs between the engines the per-engine tests run on, one row an engine, so that a
// test asks for the fact it depends on rather than for the engine's name. A new engine is a
// new row here.

#include <vector>

#include <QString>

enum class Engine
{
    Sqlite,
    PostgreSql,
    SqlServer
};

// The engine of this run, as ctest names it in QUILLORY_TEST_ENGINE.
Engine CurrentEngine();

struct EngineFacts
{
    // The name of the engine's runs and the schema script of db/ that makes its tables.
    const char* name;
    const char* schemaFile;

    // What the engine is. At most one of them holds; none on PostgreSQL's, a server that
    // answers as itself.
    // SQLite: a file the driver opens, with no server, logins or time-out on connecting.
    bool file;
    // SQL Server: the TDS test server, which logs what reached it and plants faults.
    bool tdsTestServer;
    // PostgreSQL: the suite's private server, run as a process of its own whose sessions a
    // test can count and whose process it can end, reached through its socket folder, and
    // which refuses a wrong password.
    bool privateServer;

    // How the driver and the engine behave where a test depends on it.
    // The PostgreSQL driver reads a whole result as the statement runs.
    bool readsResultsWhole;
    // The driver's time-out ends a waiting statement without the server's help.
    bool cancelsAtTheTimeout;
    // FreeTDS reads a value by SQLGetData only from a column it has bound to no buffer.
    bool getsDataOnlyUnbound;
    // A text column holds at most its declared length; SQLite's hold any.
    bool limitsTextLengths;
    // Texts compare without regard to letter case, the shorter as if padded with blanks.
    bool comparesIgnoringCaseAndTrailingBlanks;
    // The SQLite driver, told to step as rows are read, finds that a table is gone only as the
    // first row is read of a query that it prepared before: a failure of reading.
    bool findsMissingTableOnReading;
    // ALTER TABLE adds a constraint to a table; SQLite's schema has triggers instead.
    bool addsConstraints;
    // ALTER TABLE drops a column's NOT NULL; elsewhere the table is made anew.
    bool dropsNotNull;
    // A value compared with an integer column takes the column's type, so that one beyond it
    // fails the statement; elsewhere it is compared as the number it is.
    bool typesParametersAsTheColumn;
    // A text holds no NUL: the engine refuses one.
    bool refusesNulInTexts;
    // The driver ends a text that it reads at a NUL in it; elsewhere it hands over the whole.
    bool endsTextsAtNul;

    // The engine's SQL, where it is not the same on all three.
    const char* int32Type;
    const char* int64Type;
    const char* doubleType;
    // A column definition: ID, numbered by the engine as rows are added.
    const char* numberedIdColumn;
    // %1 and %2: a table and an ID; what moves the numbering of the table's new IDs on to that
    // ID, as if inserts had taken it; none where the numbering follows the highest ID stored.
    const char* advanceNumbering;
    const char* nullableTextType;
    // %1 and %2: the table's name and its new one.
    const char* renameTable;
    // What drops the reference from Article to Category.
    std::vector<const char*> dropCategoryReference;
    // %1: a text column; the hexadecimal digits of its UTF-8 bytes, as the engine keeps them
    // (the TDS test server in a SQLite file).
    const char* keptBytesInHex;
    // %1: hexadecimal digits; a text of exactly those bytes, checked by nothing.
    const char* textOfBytes;
    // What brings a server's statistics up to date, on which it plans a query; none where
    // nothing needs it.
    const char* refreshStatistics;
    // The database a server creates and drops databases from; none for SQLite's files.
    const char* maintenanceDatabase;
    // What DROP DATABASE adds so that the database goes with sessions still on it.
    const char* dropDatabaseOptions;

    // A database name that the settings may give and no database has.
    const char* missingDatabase;
    // The SQLSTATE of a change refused by the reference from Article to Category: SQLite's
    // triggers are a general error to the driver.
    const char* referenceRefusedState;
    // The SQLSTATE of a statement on a table that does not exist, where the driver gives one
    // of its own; none elsewhere.
    const char* missingTableState;
    // The failure line of a connection refused for a wrong password ({server} and {user}: the
    // login's), or of SQLite's file in a folder that does not exist.
    const char* refusedConnectionLine;
};

const EngineFacts& ThisEngine();

// One of values that a test writes out for each engine, the one for this run's.
template <typename T> T PerEngine(T sqlite, T postgreSql, T sqlServer)
{
    switch (CurrentEngine()) {
    case Engine::Sqlite:
        return sqlite;
    case Engine::PostgreSql:
        return postgreSql;
    case Engine::SqlServer:
        return sqlServer;
    }
    return sqlite;
}
