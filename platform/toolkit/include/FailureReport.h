#pragma once

// The line a failure leaves for whoever has to find out why it happened: the boxes tell the
// user only that something failed, so each failure also writes one line to the standard error
// stream, saying what the program was doing and the cause as the component or the system
// described it. The line goes out in a log category that the program names, so that the logging
// rules (QT_LOGGING_RULES) switch it on and off and a desktop session's journal keeps it.
// Nothing is written to a file.

#include <string>

// A log category of the program's, by its name, such as "program.area".
class LogCategory
{
public:
    constexpr explicit LogCategory(const char* name) : m_name(name) {}

    constexpr const char* Name() const
    {
        return m_name;
    }

private:
    const char* m_name;
};

// The exception in flight, called from its catch block: its type and its own description.
// Reporting never throws, so that it adds no failure to the one being handled.
void ReportFailure(const LogCategory& category, const char* action) noexcept;

// The cause that ReportFailure writes for the exception in flight; empty without the memory
// for it.
std::string CurrentFailureCause() noexcept;

// A failure that raised nothing, with its cause in words.
void ReportFailure(const LogCategory& category, const char* action, const char* cause) noexcept;
