#pragma once

// A TCP listener on the loopback address, on a thread of its own, that records every
// connection it accepts: it either closes it at once, holds it open without a word, as a
// server that accepts and never answers, or hands it to a conversation of the test's own.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class Listener
{
public:
    enum class Behaviour
    {
        CloseAtOnce,
        StaySilent
    };

    // Runs on the listener's thread with each accepted connection, which is closed after it.
    using Conversation = std::function<void(int connection)>;

    // Port 0 takes any free port.
    Listener(unsigned short port, Behaviour behaviour);
    Listener(unsigned short port, Conversation conversation);
    ~Listener();

    bool listening() const;
    unsigned short port() const;
    int accepted() const;

private:
    Listener(unsigned short port, Behaviour behaviour, Conversation conversation);
    void run();

    Behaviour m_behaviour;
    Conversation m_conversation;
    int m_socket = -1;
    unsigned short m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stop{false};
    std::vector<int> m_held;
    std::thread m_thread;
};
