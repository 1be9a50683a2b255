#pragma once

// The attributes of an ODBC connection string: "key=value" pairs separated by ';', where a
// value in braces may hold any character and "}}" stands for '}'.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ConnectionAttribute
{
    std::string key;
    std::string value;
};

std::vector<ConnectionAttribute> ParseConnectionAttributes(std::string_view text);

// The value of the first attribute whose key matches without regard to case.
std::optional<std::string> FindConnectionAttribute(const std::vector<ConnectionAttribute>& list,
                                                   std::string_view key);

// The value as it may stand after "key=": unchanged, or braced with each '}' doubled when it
// could end the attribute or start a new one (';', '{', '}', or a blank at either edge).
std::string QuoteConnectionValue(std::string_view value);

// How a driver reads the values of a connection string that the driver manager hands on.
enum class ValueQuoting
{
    // Braces, with "}}" standing for '}', as the driver manager reads them.
    Odbc,
    // Braces, but the first '}' ends the value.
    BracesEndAtFirstClose,
    // No braces: a value runs to the next ';'.
    NoBraces
};

// The attributes written out for a driver, each value in a form that both the driver manager
// and the driver read back as exactly that value; nothing when a value has no such form.
std::optional<std::string>
FormatConnectionAttributes(const std::vector<ConnectionAttribute>& attributes,
                           ValueQuoting quoting);
