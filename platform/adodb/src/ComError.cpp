#include "ComError.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

_com_error::_com_error(HRESULT hr, std::vector<ErrorRecord> records)
    : m_hr(hr), m_records(std::move(records))
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    m_what = code;
    for (const ErrorRecord& record : m_records) {
        m_what += "; SQLSTATE " + record.sqlState + ", native error " +
                  std::to_string(record.nativeError) + ": " + record.message;
    }
}

HRESULT _com_error::Error() const
{
    return m_hr;
}

const std::vector<ErrorRecord>& _com_error::Records() const
{
    return m_records;
}

bool _com_error::HasState(const std::string& sqlState) const
{
    return std::any_of(m_records.begin(), m_records.end(),
                       [&](const ErrorRecord& record) { return record.sqlState == sqlState; });
}

const char* _com_error::what() const noexcept
{
    return m_what.c_str();
}
