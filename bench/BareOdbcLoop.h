#pragma once

#include <cstddef>
#include <string>

// The floors: a query run through ODBC directly on a connection of its own, with the driver
// settings the component uses, every value of every row read and nothing kept.
class BareOdbcLoop
{
public:
    explicit BareOdbcLoop(const std::string& connectionString);
    ~BareOdbcLoop();

    // Reads as the component does: columns bound to buffers of its sizes (numbers as numbers,
    // texts as wide text), SQLGetData only for a text longer than its buffer, or for every
    // value where the driver does not allow it on bound columns. Returns the characters read.
    std::size_t runBound(const std::string& query);
    // Reads every value as wide text with SQLGetData. Returns the characters read.
    std::size_t runGetData(const std::string& query);

private:
    void* execute(const std::string& query);

    void* m_environment = nullptr;
    void* m_connection = nullptr;
    bool m_bindable = false;
};
