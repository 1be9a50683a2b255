#pragma once

// The TDS test server (scripts/tds-test-server) as a child of the test: it speaks SQL Server's
// protocol on a loopback port of its own, keeps each database in a SQLite file in a scratch
// folder, and writes what it received into a log that the test reads. It goes when the object
// does.

#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class TdsTestServer
{
public:
    // The server's answer to the client's request for encryption in the pre-login.
    enum class Encryption
    {
        NotSupported,
        Off,
        On,
        Required
    };

    struct Login
    {
        std::string user;
        std::string password;
    };

    struct Options
    {
        Encryption encryption = Encryption::Off;
        // The certificate the server presents, by its name from scripts/test-certificates:
        // "host", "other" (for another host) or "expired".
        QString certificate = "host";
        // Starts the session's TEXTSIZE at SQL Server's 4096 bytes although the login asks
        // for no limit, as a server that ignores the ODBC driver's login flag would.
        bool ignoreOdbcTextSize = false;
        // The login the server accepts for the test (a user name without ':', other than
        // "tds_administrator"); without it, "sa" with a password of its own.
        std::optional<Login> login;
        // Answers a batch of queries that comes again from memory (--cache-results).
        bool cacheResults = false;
    };

    TdsTestServer();
    explicit TdsTestServer(const Options& options);
    ~TdsTestServer();
    TdsTestServer(const TdsTestServer&) = delete;
    TdsTestServer& operator=(const TdsTestServer&) = delete;

    unsigned short port() const;
    // The server as the settings file names it: "127.0.0.1,port".
    std::string server() const;
    std::string user() const;
    std::string password() const;
    // The SQLite file that holds the database of that name.
    QString storeOf(const std::string& database) const;
    // The certificate authority that signed the test certificates, as a PEM file.
    QString certificateAuthority() const;
    // Creates a database of that name (which holds no ']'), by CREATE DATABASE through a login
    // of the server's own, whose values need no quoting.
    void createDatabase(const std::string& name) const;

    // The fault switches of the next logins and requests, one per line ("stall", "down",
    // "drop-after-rows 3", ...); none when empty.
    void setFaults(const QStringList& switches);
    // The server goes away as a stopped server does: the connections it has end, and every
    // new one ends unanswered, until restart.
    void stop();
    // Ends the server's process at once, as a crash would.
    void crash();
    // The server as before the faults: its process started again where it had ended, on the
    // same port and data, and every fault switch off.
    void restart();
    // Every event the server logged so far, oldest first, of the one type when given.
    std::vector<QJsonObject> events(const QString& type = {}) const;

private:
    void start();

    QTemporaryDir m_folder;
    QStringList m_arguments;
    QProcess m_process;
    unsigned short m_port = 0;
    Login m_login;
    Login m_administrator;
};

// The encryption as scripts/tds-test-server and scripts/tds-relay name it.
const char* EncryptionName(TdsTestServer::Encryption encryption);

// The server of this test process's SQL Server engine, started when first asked for, with the
// options of that first call.
TdsTestServer& EngineTdsServer(const TdsTestServer::Options& options = {});
