#pragma once

// A TCP listener on the loopback address, on a thread of its own, that records every
// connection it accepts: it either closes it at once or holds it open without a word, as a
// server that accepts and never answers.

#include <atomic>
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

    // Port 0 takes any free port.
    Listener(unsigned short port, Behaviour behaviour);
    ~Listener();

    bool listening() const;
    unsigned short port() const;
    int accepted() const;

private:
    void run();

    Behaviour m_behaviour;
    int m_socket = -1;
    unsigned short m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stop{false};
    std::vector<int> m_held;
    std::thread m_thread;
};
