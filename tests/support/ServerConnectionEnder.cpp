#include "ServerConnectionEnder.h"

#include <QtGlobal>

#include "Ado.h"
#include "ScratchDatabase.h"

namespace {

// A process of another client of this database, blocked on sending it rows.
constexpr const char* kEndSending =
    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
    "AND pid <> pg_backend_pid() AND state = 'active' AND wait_event = 'ClientWrite'";

} // namespace

ServerConnectionEnder::ServerConnectionEnder(const CString& connectionString)
    : m_thread([this, connectionString] { watch(connectionString); })
{}

ServerConnectionEnder::~ServerConnectionEnder()
{
    m_stop = true;
    m_thread.join();
}

bool ServerConnectionEnder::ended() const
{
    return m_ended;
}

void ServerConnectionEnder::watch(const CString& connectionString)
{
    try {
        _ConnectionPtr connection = OpenConnection(connectionString);
        while (!m_stop && !m_ended)
            m_ended = !OpenRecordset(connection, kEndSending)->GetadoEOF();
    } catch (const _com_error& error) {
        qWarning("the watch for a sending server process failed: %s", error.what());
    }
}
