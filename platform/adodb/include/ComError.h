#pragma once

// The error raised by every failed call into the database access component.

#include <exception>
#include <string>
#include <vector>

#include "WinTypes.h"

// One diagnostic record as the driver gave it.
struct ErrorRecord
{
    std::string sqlState;
    long nativeError = 0;
    std::string message;
};

class _com_error : public std::exception
{
public:
    explicit _com_error(HRESULT hr, std::vector<ErrorRecord> records = {});
    // A failure that the component found itself, with its cause in words.
    _com_error(HRESULT hr, const std::string& description);

    HRESULT Error() const;
    const std::vector<ErrorRecord>& Records() const;
    // True when any record carries this SQLSTATE.
    bool HasState(const std::string& sqlState) const;
    // The HRESULT, then its cause in words: the description given, else each record's SQLSTATE,
    // native error and message, else, with no record, what the HRESULT means.
    const char* what() const noexcept override;

private:
    HRESULT m_hr;
    std::vector<ErrorRecord> m_records;
    std::string m_what;
};
