#include "ScratchDatabase.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <QDir>
#include <QTest>

#include "FileContents.h"
#include "SettingsFile.h"
#include "TdsTestServer.h"

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        qFatal("the test needs %s (run it through ctest)", name);
    return value;
}

std::string readScript()
{
    const std::string path = std::string(QUILLORY_SOURCE_DIR) + "/db/" + ThisEngine().schemaFile;
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

constexpr const char* kNamePrefix = "quillory_test_";

std::string uniqueDatabaseName()
{
    static std::atomic<int> counter{0};
    return kNamePrefix + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// What CREATE DATABASE adds on PostgreSQL: a database of bytes needs the locale that reads
// them as bytes.
std::string postgreSqlOptions(ServerEncoding encoding)
{
    return encoding == ServerEncoding::Bytes
               ? " ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0"
               : "";
}

// A scratch database that a test program left when its run stopped before the drop (a crash,
// or an exception that ended the run): its process no longer runs, or this process has its id.
bool leftOver(const std::string& name)
{
    const pid_t owner = std::atoi(name.c_str() + std::strlen(kNamePrefix));
    return owner > 0 && (owner == getpid() || (kill(owner, 0) != 0 && errno == ESRCH));
}

// Every row of the result, each value as text.
std::vector<std::vector<CString>> rowsOf(const _RecordsetPtr& recordset)
{
    std::vector<std::vector<CString>> rows;
    const long columns = recordset->GetFields()->GetCount();
    for (; !recordset->GetadoEOF(); recordset->MoveNext()) {
        std::vector<CString> row;
        for (long column = 0; column < columns; ++column)
            row.push_back(_bstr_t(recordset->GetFields()->GetItem(column)->GetValue()));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<std::string> SchemaStatements(const std::string& script)
{
    std::vector<std::string> statements;
    std::istringstream lines(script);
    std::string line;
    std::string current;
    bool inTrigger = false;
    while (std::getline(lines, line)) {
        const std::string content = trimmed(line);
        if (content.empty() || content.starts_with("--"))
            continue;
        // SQL Server's tools end a batch at a line "GO"; the server never sees it.
        if (content == "GO") {
            if (!current.empty())
                statements.push_back(current);
            current.clear();
            continue;
        }
        current += line + "\n";
        if (content.starts_with("CREATE TRIGGER"))
            inTrigger = true;
        const bool ends = inTrigger ? content == "END;" : content.ends_with(";");
        if (ends) {
            statements.push_back(current);
            current.clear();
            inTrigger = false;
        }
    }
    return statements;
}

_ConnectionPtr OpenConnection(const CString& connectionString)
{
    AfxOleInit();
    _ConnectionPtr connection;
    connection.CreateInstance(CLSID_Connection);
    connection->PutConnectionString(_bstr_t(connectionString));
    connection->Open("", "", "", 0);
    return connection;
}

_RecordsetPtr OpenRecordset(_ConnectionPtr& connection, const char* statement,
                            std::vector<_variant_t> values)
{
    _RecordsetPtr recordset;
    recordset.CreateInstance(CLSID_Recordset);
    recordset->Open({_bstr_t(statement), std::move(values)}, connection.GetInterfacePtr(),
                    adOpenKeyset, adLockOptimistic, adCmdText);
    return recordset;
}

ScratchDatabase::ScratchDatabase(ServerEncoding encoding)
{
    AfxOleInit();
    if (ThisEngine().tdsTestServer) {
        createOn(EngineTdsServer());
        return;
    }
    if (ThisEngine().file) {
        m_name = CString((m_folder.path() + "/quillory.db").toStdString());
    } else {
        m_server = CString(environment("QUILLORY_TEST_PGHOST"));
        m_user = CString(environment("QUILLORY_TEST_PGUSER"));
        m_password = CString(environment("QUILLORY_TEST_PGPASSWORD"));
        dropLeftovers();
        m_name = CString(uniqueDatabaseName());
        runOnServer(("CREATE DATABASE " + m_name.str() + postgreSqlOptions(encoding)).c_str());
    }
    server = m_server;
    database = m_name;
    user = m_user;
    password = m_password;
    loadSchema();
}

ScratchDatabase::ScratchDatabase(TdsTestServer& server)
{
    AfxOleInit();
    createOn(server);
}

void ScratchDatabase::createOn(TdsTestServer& server)
{
    m_tds = &server;
    m_server = CString(server.server());
    m_user = CString(server.user());
    m_password = CString(server.password());
    m_name = CString(uniqueDatabaseName());
    runOnServer(("CREATE DATABASE " + m_name.str()).c_str());
    this->server = m_server;
    database = m_name;
    user = m_user;
    password = m_password;
    loadSchema();
}

ScratchDatabase::~ScratchDatabase()
{
    m_connection.Release();
    if (ThisEngine().file)
        return;
    try {
        runOnServer(("DROP DATABASE " + m_name.str() + ThisEngine().dropDatabaseOptions).c_str());
    } catch (const _com_error& error) {
        qWarning("could not drop %s: %s", m_name.str().c_str(), error.what());
    }
}

CString ScratchDatabase::connectionString() const
{
    return FormatConnectionString(m_server, m_user, m_password, m_name);
}

_RecordsetPtr ScratchDatabase::runOnServer(const char* statement) const
{
    _ConnectionPtr administration = OpenConnection(
        FormatConnectionString(m_server, m_user, m_password, ThisEngine().maintenanceDatabase));
    return OpenRecordset(administration, statement);
}

void ScratchDatabase::dropLeftovers() const
{
    static bool swept = false;
    if (swept)
        return;
    swept = true;
    const _RecordsetPtr names = runOnServer(
        ("SELECT datname FROM pg_database WHERE datname LIKE '" + std::string(kNamePrefix) + "%'")
            .c_str());
    std::vector<std::string> leftovers;
    for (; !names->GetadoEOF(); names->MoveNext()) {
        const std::string name = CString(_bstr_t(names->GetFields()->GetItem(0)->GetValue())).str();
        if (leftOver(name))
            leftovers.push_back(name);
    }
    // Another test program may sweep the same ones at the same time.
    for (const std::string& name : leftovers)
        runOnServer(("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str());
}

_ConnectionPtr& ScratchDatabase::connection()
{
    if (!m_connection)
        m_connection = OpenConnection(connectionString());
    return m_connection;
}

void ScratchDatabase::reconnect()
{
    m_connection.Release();
}

void ScratchDatabase::loadSchema()
{
    for (const std::string& statement : SchemaStatements(readScript()))
        execute(statement.c_str());
}

void ScratchDatabase::execute(const char* statement, std::vector<_variant_t> values)
{
    OpenRecordset(connection(), statement, std::move(values));
}

void ScratchDatabase::fill(const char* statement)
{
    if (!ThisEngine().tdsTestServer) {
        execute(statement);
        return;
    }
    _ConnectionPtr store = storeConnection();
    OpenRecordset(store, statement);
}

_ConnectionPtr ScratchDatabase::storeConnection() const
{
    const QString store = m_tds->storeOf(m_name.str());
    return OpenConnection(
        CString("Driver=" QUILLORY_SQLITE_ODBC_DRIVER ";Database=" + store.toStdString()));
}

std::vector<std::vector<CString>> ScratchDatabase::query(const char* statement)
{
    return rowsOf(OpenRecordset(connection(), statement));
}

std::vector<std::vector<CString>> ScratchDatabase::queryKept(const char* statement)
{
    if (!ThisEngine().tdsTestServer)
        return query(statement);
    _ConnectionPtr store = storeConnection();
    return rowsOf(OpenRecordset(store, statement));
}

int ScratchDatabase::addCategory(const CString& name)
{
    execute("INSERT INTO Category (CategoryName) VALUES (?)", {name});
    return std::atoi(query("SELECT MAX(ID) FROM Category").at(0).at(0));
}

int ScratchDatabase::addArticle(const CString& title, const CString& body, const CString& author,
                                int categoryId)
{
    execute("INSERT INTO Article (Title, Body, Author, CategoryId) VALUES (?, ?, ?, ?)",
            {title, body, author, categoryId});
    return std::atoi(query("SELECT MAX(ID) FROM Article").at(0).at(0));
}

void ScratchDatabase::renameTable(const char* from, const char* to)
{
    execute(QString(ThisEngine().renameTable).arg(from, to).toUtf8().constData());
}

void ScratchDatabase::dropCategoryReference()
{
    for (const char* statement : ThisEngine().dropCategoryReference)
        execute(statement);
}

void ScratchDatabase::writeSettingsFile(const CString& folder) const
{
    const QByteArray text = "[DatabaseConfig]\nServer=" + QByteArray::fromStdString(server.str()) +
                            "\nDatabase=" + QByteArray::fromStdString(database.str()) +
                            "\nUser=" + QByteArray::fromStdString(user.str()) +
                            "\nPWD=" + QByteArray::fromStdString(password.str()) + "\n";
    QDir().mkpath(QString::fromStdString(folder.str()));
    WriteFileBytes(QString::fromStdString(SettingsFilePath(folder).str()), text);
}
