// The connection string made from the four settings, as each driver is given it: the driver
// manager reads the program's string, the component writes it out again in the reading of
// the driver it talks to, and both that driver's reading and the driver manager's give back
// the same four values, each as its own attribute and nothing else; or the component refuses
// a value that the driver cannot be given.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "ConnectionAttributes.h"
#include "FuzzSupport.h"
#include "SettingsFile.h"

namespace {

// Settings come from the profile reader, whose values end at a NUL byte.
std::string setting(FuzzedDataProvider& input, bool last)
{
    std::string value =
        last ? input.ConsumeRemainingBytesAsString() : input.ConsumeRandomLengthString(120);
    return value.substr(0, value.find('\0'));
}

// How a driver reads "key=value" pairs: the key up to '=', then the value up to the next ';',
// or, when the driver reads braces and the value starts with '{', up to the first '}'.
std::vector<ConnectionAttribute> readAsDriver(std::string_view text, bool braces)
{
    std::vector<ConnectionAttribute> attributes;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string_view::npos)
            break;
        ConnectionAttribute attribute{std::string(text.substr(at, equals - at)), {}};
        std::size_t end = equals + 1;
        if (braces && end < text.size() && text[end] == '{') {
            const std::size_t close = text.find('}', end + 1);
            attribute.value = std::string(text.substr(end + 1, close - end - 1));
            end = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            end = std::min(text.find(';', end), text.size());
            attribute.value = std::string(text.substr(equals + 1, end - equals - 1));
        }
        attributes.push_back(std::move(attribute));
        at = end + 1;
    }
    return attributes;
}

bool sameAttributes(const std::vector<ConnectionAttribute>& read,
                    const std::vector<ConnectionAttribute>& given)
{
    if (read.size() != given.size())
        return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].key != given[i].key || read[i].value != given[i].value)
            return false;
    }
    return true;
}

void checkDriver(const std::vector<ConnectionAttribute>& given, ValueQuoting quoting)
{
    const std::optional<std::string> text = FormatConnectionAttributes(given, quoting);
    if (!text) {
        // Only a value with what a reading could take for its end may be refused, and the
        // driver manager's own reading refuses none.
        bool punctuated = false;
        for (const ConnectionAttribute& attribute : given)
            punctuated = punctuated || attribute.value.find_first_of(";{}") != std::string::npos;
        Check(punctuated && quoting != ValueQuoting::Odbc);
        return;
    }
    Check(sameAttributes(ParseConnectionAttributes(*text), given));
    if (quoting != ValueQuoting::Odbc)
        Check(sameAttributes(readAsDriver(*text, quoting == ValueQuoting::BracesEndAtFirstClose),
                             given));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string server = setting(input, false);
    const std::string user = setting(input, false);
    const std::string password = setting(input, false);
    const std::string database = setting(input, true);

    const CString text = FormatConnectionString(server, user, password, database);
    const std::vector<ConnectionAttribute> given = {{"driver", "SQL Server"},
                                                    {"SERVER", server},
                                                    {"UID", user},
                                                    {"PWD", password},
                                                    {"DATABASE", database}};
    // The driver manager's reading of the program's string, which the component reads too.
    const std::vector<ConnectionAttribute> read = ParseConnectionAttributes(text.str());
    Check(sameAttributes(read, given));
    checkDriver(read, ValueQuoting::Odbc);
    checkDriver(read, ValueQuoting::BracesEndAtFirstClose);
    checkDriver(read, ValueQuoting::NoBraces);
    return 0;
}
