/*
 * Accepts loopback connections on a background thread and counts them, closing or holding each.
 * The constructor binds and listens before the thread starts, so a client can connect as soon as
 * it returns. The destructor stops the thread before it closes any socket.
 */
#include "Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Listener::Listener(unsigned short port, Behaviour behaviour) : m_behaviour(behaviour)
{
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On failure m_socket goes back to -1 and no thread starts, which listening() reports.
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 16) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(m_socket);
        m_socket = -1;
        return;
    }
    // For port 0 the system chose the number, and getsockname has put it into address.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

Listener::~Listener()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Needs no lock: the thread that fills m_held has been joined.
    for (const int held : m_held)
        close(held);
    if (m_socket >= 0)
        close(m_socket);
}

bool Listener::listening() const
{
    return m_socket >= 0;
}

unsigned short Listener::port() const
{
    return m_port;
}

int Listener::accepted() const
{
    return m_accepted;
}

void Listener::run()
{
    while (!m_stop) {
        // The wait ends after 50 ms at the latest, so a set m_stop is noticed without a
        // connection.
        pollfd waiting{m_socket, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = accept(m_socket, nullptr, nullptr);
        if (connection < 0)
            continue;
        ++m_accepted;
        if (m_behaviour == Behaviour::CloseAtOnce)
            close(connection);
        else
            m_held.push_back(connection);
    }
}
