#pragma once

// A PostgreSQL server of the test's own, in a scratch folder beside the test program, that the test
// may stop and start again without disturbing the server that the other tests share. While it
// lives, the scratch databases made in this process are made on it.

#include <QTemporaryDir>

class PrivateServer
{
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Stops it as an administrator would: the sessions on it end.
    void stop();
    // Stops it at once, as a crash would, for a recovery at the next start.
    void crash();
    // Starts it again on the data it kept.
    void restart();

private:
    void run(const char* action, QByteArray* output = nullptr);

    QTemporaryDir m_folder;
    QByteArray m_savedHost;
    QByteArray m_savedUser;
    QByteArray m_savedPassword;
};
