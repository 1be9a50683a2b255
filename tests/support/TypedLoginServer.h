#pragma once

// A TDS test server for a login as a user types it into the settings: it knows the user by a
// password of the test's choosing and holds the database, and tells what reached it since it
// was made. For the tests of the places that take a login from the user, with the characters
// that give a connection string its form (';', '{', '}', '=') and Chinese.

#include <cstddef>

#include <QStringList>

#include "TdsTestServer.h"

// The columns "typed" (database, user and password as typed), "serverPassword" (the one the
// server knows for the user), "reaches" (whether the login reaches the server) and "connects",
// a row for each case.
void AddTypedLoginRows();

class TypedLoginServer
{
public:
    TypedLoginServer(const QStringList& typed, const QString& serverPassword);

    // The server as the settings name it.
    QString server() const;
    // Database, user and password of each login received since the server was made, in turn.
    QStringList receivedLogins() const;
    // Whether any connection reached the server since it was made.
    bool connected() const;

private:
    TdsTestServer m_server;
    std::size_t m_connectionsBefore = 0;
    std::size_t m_loginsBefore = 0;
};
