#include "EngineFacts.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include <QtGlobal>

namespace {

const EngineFacts kSqlite{
    .name = "sqlite",
    .schemaFile = "sqlite.sql",
    .file = true,
    .tdsTestServer = false,
    .privateServer = false,
    .readsResultsWhole = false,
    .cancelsAtTheTimeout = true,
    .getsDataOnlyUnbound = false,
    .limitsTextLengths = false,
    .comparesIgnoringCaseAndTrailingBlanks = false,
    .findsMissingTableOnReading = true,
    .addsConstraints = false,
    .dropsNotNull = false,
    .typesParametersAsTheColumn = false,
    .refusesNulInTexts = false,
    .endsTextsAtNul = true,
    .int32Type = "INTEGER",
    .int64Type = "INTEGER",
    .doubleType = "REAL",
    .numberedIdColumn = "ID INTEGER PRIMARY KEY",
    // AUTOINCREMENT follows the highest ID stored.
    .advanceNumbering = nullptr,
    .nullableTextType = "TEXT",
    .renameTable = "ALTER TABLE %1 RENAME TO %2",
    // The triggers that stand in for the reference, on both of its sides.
    .dropCategoryReference = {"DROP TRIGGER ArticleCategoryOnInsert",
                              "DROP TRIGGER ArticleCategoryOnUpdate",
                              "DROP TRIGGER CategoryInUseOnDelete",
                              "DROP TRIGGER CategoryInUseOnRenumber"},
    .keptBytesInHex = "lower(hex(%1))",
    .textOfBytes = "CAST(X'%1' AS TEXT)",
    .refreshStatistics = nullptr,
    .maintenanceDatabase = nullptr,
    .dropDatabaseOptions = "",
    .missingDatabase = "/nonexistent/folder/none.db",
    .referenceRefusedState = "HY000",
    .missingTableState = nullptr,
    .refusedConnectionLine =
        "_com_error: 0x80004005; SQLSTATE HY000, native error 14: [SQLite]connect failed",
};

const EngineFacts kPostgreSql{
    .name = "postgresql",
    .schemaFile = "postgresql.sql",
    .file = false,
    .tdsTestServer = false,
    .privateServer = true,
    .readsResultsWhole = true,
    // The driver's cancel needs the server to act on it.
    .cancelsAtTheTimeout = false,
    .getsDataOnlyUnbound = false,
    .limitsTextLengths = true,
    .comparesIgnoringCaseAndTrailingBlanks = false,
    .findsMissingTableOnReading = false,
    .addsConstraints = true,
    .dropsNotNull = true,
    .typesParametersAsTheColumn = true,
    .refusesNulInTexts = true,
    .endsTextsAtNul = false,
    .int32Type = "integer",
    .int64Type = "bigint",
    .doubleType = "double precision",
    .numberedIdColumn = "ID SERIAL PRIMARY KEY",
    // SERIAL's sequence is an object of its own, which an ID written by hand leaves behind.
    .advanceNumbering = "SELECT setval(pg_get_serial_sequence('%1', 'id'), %2)",
    .nullableTextType = "text",
    .renameTable = "ALTER TABLE %1 RENAME TO %2",
    .dropCategoryReference = {"ALTER TABLE Article DROP CONSTRAINT article_categoryid_fkey"},
    .keptBytesInHex = "encode(convert_to(%1, 'UTF8'), 'hex')",
    .textOfBytes = "convert_from(decode('%1', 'hex'), 'SQL_ASCII')",
    // Without current statistics PostgreSQL may plan the article query's join the other way
    // round and give the rows in another order.
    .refreshStatistics = "ANALYZE",
    .maintenanceDatabase = "postgres",
    .dropDatabaseOptions = " WITH (FORCE)",
    .missingDatabase = "no_such_database",
    .referenceRefusedState = "23503",
    .missingTableState = "42P01",
    .refusedConnectionLine =
        "_com_error: 0x80004005; SQLSTATE 08001, native error 101: connection to server on "
        "socket \"{server}/.s.PGSQL.5432\" failed: FATAL:  password authentication failed for "
        "user \"{user}\"",
};

const EngineFacts kSqlServer{
    .name = "sqlserver",
    .schemaFile = "sqlserver.sql",
    .file = false,
    .tdsTestServer = true,
    .privateServer = false,
    .readsResultsWhole = false,
    .cancelsAtTheTimeout = true,
    .getsDataOnlyUnbound = true,
    .limitsTextLengths = true,
    .comparesIgnoringCaseAndTrailingBlanks = true,
    .findsMissingTableOnReading = false,
    .addsConstraints = true,
    .dropsNotNull = false,
    .typesParametersAsTheColumn = false,
    .refusesNulInTexts = false,
    .endsTextsAtNul = false,
    .int32Type = "INT",
    .int64Type = "BIGINT",
    .doubleType = "FLOAT",
    .numberedIdColumn = "ID INT IDENTITY(1, 1) PRIMARY KEY",
    // The TDS test server's identity follows the highest ID stored.
    .advanceNumbering = nullptr,
    .nullableTextType = "NVARCHAR(100) NULL",
    .renameTable = "EXEC sp_rename '%1', '%2'",
    .dropCategoryReference = {"ALTER TABLE Article DROP CONSTRAINT FK_Article_Category"},
    // The TDS test server keeps its texts as UTF-8 in a SQLite file.
    .keptBytesInHex = "lower(hex(%1))",
    .textOfBytes = "CAST(X'%1' AS TEXT)",
    .refreshStatistics = nullptr,
    .maintenanceDatabase = "master",
    .dropDatabaseOptions = "",
    .missingDatabase = "no_such_database",
    .referenceRefusedState = "23000",
    .missingTableState = nullptr,
    .refusedConnectionLine =
        "_com_error: 0x80004005; SQLSTATE 42000, native error 18456: [FreeTDS][SQL Server]Login "
        "failed for user '{user}'.; SQLSTATE 08001, native error 0: [FreeTDS][SQL Server]Unable "
        "to connect to data source",
};

} // namespace

// Engines by the name of their runs; another name, as a run that needs no database gives, is
// taken for SQLite's.
Engine CurrentEngine()
{
    const char* value = std::getenv("QUILLORY_TEST_ENGINE");
    if (!value)
        qFatal("the test needs QUILLORY_TEST_ENGINE (run it through ctest)");
    for (const auto& [engine, facts] :
         {std::pair{Engine::PostgreSql, &kPostgreSql}, std::pair{Engine::SqlServer, &kSqlServer}}) {
        if (std::string_view(value) == facts->name)
            return engine;
    }
    return Engine::Sqlite;
}

const EngineFacts& ThisEngine()
{
    return PerEngine<const EngineFacts&>(kSqlite, kPostgreSql, kSqlServer);
}
