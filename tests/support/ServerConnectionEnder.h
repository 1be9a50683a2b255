#pragma once

// Ends, from a connection of its own on a thread of its own, the PostgreSQL server process
// of another connection to the same database while that process is sending a result the
// client has not yet read (waiting to write to the client), as pg_terminate_backend does
// when an administrator or a server fault ends it. It watches for such a process until it
// has ended one or is destroyed.

#include <atomic>
#include <thread>

#include "CString.h"

class ServerConnectionEnder
{
public:
    explicit ServerConnectionEnder(const CString& connectionString);
    ~ServerConnectionEnder();
    ServerConnectionEnder(const ServerConnectionEnder&) = delete;
    ServerConnectionEnder& operator=(const ServerConnectionEnder&) = delete;

    bool ended() const;

private:
    void watch(const CString& connectionString);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    // Last, so that its thread stops before the rest goes.
    std::thread m_thread;
};
