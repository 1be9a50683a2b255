#include "FailureReport.h"

#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include <cxxabi.h>

#include <QLoggingCategory>

namespace {

// Made when first used and kept to the end of the run: a category keeps the name it was made
// with, which the logging rules match.
const QLoggingCategory& categoryNamed(const char* name)
{
    static std::map<std::string, std::unique_ptr<QLoggingCategory>, std::less<>> categories;
    auto found = categories.find(name);
    if (found == categories.end()) {
        found = categories.emplace(name, nullptr).first;
        found->second = std::make_unique<QLoggingCategory>(found->first.c_str());
    }
    return *found->second;
}

// The type of the exception being handled, as the source names it.
std::string typeOfCurrentException()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return "unknown exception";
    int status = 0;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type->name();
    std::free(readable);
    return name;
}

std::string describe(const std::exception_ptr& failure)
{
    if (!failure)
        return "no exception";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return typeOfCurrentException() + ": " + error.what();
    } catch (...) {
        return typeOfCurrentException();
    }
}

// A driver's message may run over several lines; the report is one, each line break a space.
std::string oneLine(const std::string& text)
{
    std::string line;
    for (const char c : text) {
        const bool lineBreak = c == '\n' || c == '\r';
        if (!lineBreak)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void writeLine(const LogCategory& category, const char* action, const std::string& cause)
{
    const std::string line = std::string(action) + " failed: " + oneLine(cause);
    qCWarning(categoryNamed(category.Name()), "%s", line.c_str());
}

} // namespace

std::string CurrentFailureCause() noexcept
{
    try {
        return describe(std::current_exception());
    } catch (...) {
        return {};
    }
}

void ReportFailure(const LogCategory& category, const char* action) noexcept
{
    try {
        writeLine(category, action, describe(std::current_exception()));
    } catch (...) {
        // Without memory for the line there is no line; the failure is handled all the same.
    }
}

void ReportFailure(const LogCategory& category, const char* action, const char* cause) noexcept
{
    try {
        writeLine(category, action, cause);
    } catch (...) {
        // As above.
    }
}
