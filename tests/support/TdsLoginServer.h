#pragma once

// A stand-in for SQL Server on the loopback address that takes a TDS 7.x login and records
// the login name, password and database as the server receives them. It answers the
// pre-login without encryption, reads the login and hangs up, so every login fails.

#include <mutex>
#include <string>
#include <vector>

#include "Listener.h"

struct TdsLogin
{
    std::string user;
    std::string password;
    std::string database;
};

class TdsLoginServer
{
public:
    TdsLoginServer();

    bool listening() const;
    unsigned short port() const;
    std::vector<TdsLogin> logins() const;

private:
    void converse(int connection);

    mutable std::mutex m_mutex;
    std::vector<TdsLogin> m_logins;
    // Last, so that its thread stops before the rest goes.
    Listener m_listener;
};
