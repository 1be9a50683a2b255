#pragma once

#include <cstddef>
#include <string>

// The floor: a query run through ODBC directly on a connection of its own, with the driver
// settings the component uses, every column of every row read as wide text with SQLGetData.
class BareOdbcLoop
{
public:
    explicit BareOdbcLoop(const std::string& connectionString);
    ~BareOdbcLoop();

    // Returns the number of characters read.
    std::size_t run(const std::string& query);

private:
    void* m_environment = nullptr;
    void* m_connection = nullptr;
};
