#include "ComError.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "AdoErrors.h"

namespace {

struct ErrorMeaning
{
    HRESULT hr;
    const char* words;
};

// The codes the component raises, each as a reader of a failure line needs it said.
constexpr ErrorMeaning kMeanings[] = {
    {E_FAIL, "the driver failed the call without saying why"},
    {E_POINTER, "a call on an object that was never created"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_INVALIDARG, "a value that the call cannot take"},
    {DISP_E_TYPEMISMATCH, "a value that cannot be turned into text"},
    {DB_E_ERRORSINCOMMAND, "the database refused the statement"},
    {DB_E_CANTCONVERTVALUE, "a value that cannot be handed over as it is"},
    {adErrNoCurrentRecord, "there is no current row"},
    {adErrObjectClosed, "the object is closed"},
    {adErrObjectOpen, "the object is open already"},
};

std::string codeOf(HRESULT hr)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return code;
}

// What the code means, in words.
const char* meaningOf(HRESULT hr)
{
    const auto meaning = std::find_if(std::begin(kMeanings), std::end(kMeanings),
                                      [&](const ErrorMeaning& known) { return known.hr == hr; });
    return meaning != std::end(kMeanings) ? meaning->words : "a failure of unknown kind";
}

} // namespace

_com_error::_com_error(HRESULT hr, std::vector<ErrorRecord> records)
    : m_hr(hr), m_records(std::move(records))
{
    m_what = codeOf(hr);
    // A driver's records say the cause in its own words.
    if (m_records.empty())
        m_what.append(": ").append(meaningOf(hr));
    for (const ErrorRecord& record : m_records) {
        m_what += "; SQLSTATE " + record.sqlState + ", native error " +
                  std::to_string(record.nativeError) + ": " + record.message;
    }
}

_com_error::_com_error(HRESULT hr, const std::string& description)
    : m_hr(hr), m_what(codeOf(hr) + ": " + description)
{}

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
