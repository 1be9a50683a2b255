#pragma once

// The relay of scripts/tds-relay as a child of the test: it passes TDS between a client and the
// TDS test server on loopback ports, as someone on the path between them could, rewriting the
// encryption value of the pre-login as told, and keeps every byte that it received from the
// client. It goes when the object does.

#include <optional>
#include <string>

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include "TdsTestServer.h"

class TdsRelay
{
public:
    struct Options
    {
        // What the server receives in place of the client's request for encryption.
        std::optional<TdsTestServer::Encryption> clientEncryption;
        // What the client receives in place of the server's answer.
        std::optional<TdsTestServer::Encryption> serverEncryption;
        // Passes the login on to the server, then answers it and every request after it
        // itself, posing as the server.
        bool answerLogin = false;
    };

    TdsRelay(const TdsTestServer& server, const Options& options);
    ~TdsRelay();
    TdsRelay(const TdsRelay&) = delete;
    TdsRelay& operator=(const TdsRelay&) = delete;

    // The relay as the settings file names a server: "127.0.0.1,port".
    std::string server() const;
    // Every byte that the relay received from clients so far.
    QByteArray fromClient() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    unsigned short m_port = 0;
};
